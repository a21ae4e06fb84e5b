#!/usr/bin/env python3
"""Compares our language judgements with fontconfig's on the same fonts.

    bench/catalogue_vs_fontconfig.py [DIR]        (default /usr/share/fonts)
    VOFONT=build/app/vofont bench/catalogue_vs_fontconfig.py /usr/share/fonts > table.md

For every face, `vofont --index-fonts DIR` gives each catalogue language Full, Partial or None
(absent); `fc-query --format '%{lang}'` gives the orthographies fontconfig finds complete. For
every language both know, a face agrees when we say Full exactly where fontconfig lists the
language. Prints a Markdown table with the agreement over every face and over the faces either
side says write the language (most faces write neither, which agrees trivially), lowest first,
the disagreements by direction, and for each language under 90 % on the second measure the
letters behind the first disagreeing faces: ours from the record's missing list, fontconfig's
from `fc-validate -v -l LANG FILE`.
"""
import json
import os
import subprocess
import sys
from collections import defaultdict

ROOT = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts"
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VOFONT = os.environ.get("VOFONT", os.path.join(HERE, "build", "app", "vofont"))

# Our codes whose fontconfig orthography goes by another name.
FC_NAMES = {
    "zh-Hans": "zh-cn", "zh-Hant": "zh-tw", "pa-Arab": "pa-pk", "az": "az-az", "az-Arab": "az-ir",
    "ps": "ps-af", "ku": "ku-tr", "ckb": "ku-iq", "mn": "mn-mn", "mn-Mong": "mn-cn",
    "ks-Arab": "ks", "sd-Arab": "sd", "sr-Latn": "sh", "ti": "ti-et", "om": "om", "no": "no",
    "fil": "fil", "kok": "kok", "sat-Deva": "sat", "sat": "-", "mni": "mni", "ber": "ber-dz",
}


def fc_code(code):
    return FC_NAMES.get(code, code.lower())


def main():
    out = subprocess.run([VOFONT, "--index-fonts", ROOT], check=True, capture_output=True, text=True).stdout
    doc = json.loads(out)
    faces = doc["faces"] if isinstance(doc, dict) else doc
    ours = {}
    for face in faces:
        key = (face["path"], face["id"]["index"])
        if face.get("cmap_kind") != "Unicode":
            continue
        ours[key] = {row[0]: (row[1], row[2] if len(row) > 2 else []) for row in face["languages"]}
    fc = {}
    files = sorted({p for p, _ in ours})
    for path in files:
        res = subprocess.run(["fc-query", "--format", "%{index}\t%{lang}\n", path], capture_output=True, text=True)
        for line in res.stdout.splitlines():
            index, _, langs = line.partition("\t")
            fc[(path, int(index))] = set(langs.split("|")) if langs else set()
    known = set()
    for langs in fc.values():
        known |= langs
    codes = [c for c in catalogue_codes(ours) if fc_code(c) in known or fc_code(c) in fc_orths()]
    stats = defaultdict(lambda: [0, 0, 0, 0, 0, [], []])  # agree, faces, either, ours only, fc only, examples
    for key, grades in ours.items():
        if key not in fc:
            continue
        for code in codes:
            grade, missing = grades.get(code, ("None", []))
            full = grade == "Full"
            has = fc_code(code) in fc[key]
            s = stats[code]
            s[1] += 1
            s[2] += full or has
            if full == has:
                s[0] += 1
            elif full:
                s[3] += 1
                s[5].append(key)
            else:
                s[4] += 1
                s[6].append((key, grade, missing))
    def either(v):
        both = v[2] - v[3] - v[4]
        return both / v[2] if v[2] else 1.0
    rows = sorted(stats.items(), key=lambda kv: (either(kv[1]), kv[0]))
    print(f"{len(ours)} faces with a Unicode map under {ROOT}; {len(rows)} languages both know\n")
    print("| language | fontconfig | agreement, all faces | agreement where either says yes | faces either | we Full, fontconfig not | fontconfig, we not Full |")
    print("|---|---|---|---|---|---|---|")
    for code, v in rows:
        print(f"| {code} | {fc_code(code)} | {100.0 * v[0] / v[1]:.1f} % | {100.0 * either(v):.1f} % | {v[2]} | {v[3]} | {v[4]} |")
    print("\n## Languages under 90 % where either says yes\n")
    for code, v in rows:
        if either(v) >= 0.9:
            continue
        print(f"- **{code}** ({fc_code(code)}):")
        for path, index in v[5][:2]:
            res = subprocess.run(["fc-validate", "-v", "-i", str(index), "-l", fc_code(code), path],
                                 capture_output=True, text=True)
            lacks = [line.split()[0] for line in res.stdout.splitlines() if line.strip().startswith("0x")]
            print(f"  - {os.path.basename(path)}: we Full; fontconfig's orthography also asks for {' '.join(lacks[:12]) or '(fc-validate lists none)'}")
        for (path, index), grade, missing in v[6][:2]:
            letters = " ".join(f"U+{ord(c):04X}" for c in missing[:12])
            print(f"  - {os.path.basename(path)}: fontconfig yes; we {grade}" + (f", CLDR's letters missing: {letters}" if letters else ""))


def catalogue_codes(ours):
    seen = []
    for grades in ours.values():
        for code in grades:
            if code not in seen:
                seen.append(code)
    return seen


def fc_orths():
    # Every orthography fontconfig knows, from its language list.
    res = subprocess.run(["fc-list", "--format", "%{lang}\n"], capture_output=True, text=True)
    out = set()
    for line in res.stdout.splitlines():
        out |= set(line.split("|"))
    return out


if __name__ == "__main__":
    main()
