#!/usr/bin/python3
"""Regenerates the font seeds of the fuzz corpora: small subsets of Debian's fonts, fonts
built with fontTools (CFF, variable, symbol, collection), tables cut from them and
byte-built malformed inputs. Needs python3-fonttools, fonts-dejavu-core and fonts-noto-core.

    tests/fuzz/tools/make_corpus.py [corpus-dir [seed-tool]]

With seed-tool (the fuzz_seed_records executable of tests/fuzz) it also writes the record
and cache seeds from the fonts, and damaged variants of the cache.
"""
import copy
import io
import json
import subprocess
import os
import struct
import sys

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont

# Fixed head.created/modified, so that regenerating gives the same bytes.
os.environ.setdefault("SOURCE_DATE_EPOCH", "1700000000")

FONTS = "/usr/share/fonts/truetype"
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus")
SEED_TOOL = sys.argv[2] if len(sys.argv) > 2 else None


def write(target, name, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def to_bytes(font):
    buf = io.BytesIO()
    font.save(buf)
    return buf.getvalue()


def subset_font(path, text, unicodes=(), hinting=True):
    opts = subset.Options()
    opts.layout_features = ["*"]
    opts.name_IDs = ["*"]
    opts.name_languages = ["*"]
    opts.name_legacy = True
    opts.hinting = hinting
    opts.notdef_outline = True
    opts.drop_tables += ["DSIG", "FFTM", "MATH"]
    font = TTFont(path)
    s = subset.Subsetter(options=opts)
    s.populate(text=text, unicodes=list(unicodes))
    s.subset(font)
    return font


def square_glyph():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 500))
    pen.lineTo((400, 500))
    pen.lineTo((400, 0))
    pen.closePath()
    return pen.glyph()


def built_ttf(cmap, family="Fuzz Seed", style="Regular", extra=None):
    names = [".notdef"] + [f"g{cp:04X}" for cp in sorted(cmap)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({cp: f"g{cp:04X}" for cp in cmap})
    fb.setupGlyf({n: square_glyph() for n in names})
    fb.setupHorizontalMetrics({n: (500, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    if extra:
        extra(fb)
    return fb.font


def cff_font():
    names = [".notdef", "A", "x", "alef"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A", 0x78: "x", 0x627: "alef"})
    body = [100, 0, "rmoveto", 300, 0, "rlineto", 0, 500, "rlineto", -300, 0, "rlineto"]
    cs = {
        ".notdef": T2CharString(program=[500, "endchar"]),
        "A": T2CharString(program=[500, 0, 50, "hstem"] + body + ["endchar"]),
        "x": T2CharString(program=[500] + body + ["endchar"]),
        "alef": T2CharString(program=[500, 10, 20, "vstem"] + body + ["endchar"]),
    }
    fb.setupCFF("FuzzSeedCFF", {"FullName": "Fuzz Seed CFF"}, cs, {})
    fb.setupHorizontalMetrics({n: (500, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fuzz Seed CFF", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                fsType=0x0304)
    fb.setupPost()
    return fb.font


def variable_font():
    def fvar(fb):
        fb.setupFvar(
            [("wght", 100, 400, 900, "Weight"), ("wdth", 75, 100, 125, "Width")],
            [
                {"location": {"wght": 100, "wdth": 100}, "stylename": "Thin",
                 "postscriptfontname": "FuzzSeedVF-Thin"},
                {"location": {"wght": 900, "wdth": 125}, "stylename": "Black Wide",
                 "postscriptfontname": "FuzzSeedVF-BlackWide"},
            ],
        )
    return built_ttf([0x41, 0x78], family="Fuzz Seed VF", extra=fvar)


def symbol_font(arabic_codepage):
    font = built_ttf([0xF041, 0xF042, 0xF0FF],
                     family="Akhbar MT" if arabic_codepage else "Fuzz Symbol")
    cmap = font["cmap"]
    win = [t for t in cmap.tables if t.platformID == 3][0]
    win.platEncID = 0
    cmap.tables = [win]
    os2 = font["OS/2"]
    os2.ulCodePageRange1 = (1 << 6) if arabic_codepage else 0
    return font


def table_bytes(font, tag):
    data = to_bytes(font)
    reread = TTFont(io.BytesIO(data))
    return reread.reader[tag]


def main():
    latin = subset_font(f"{FONTS}/dejavu/DejaVuSans.ttf", "Hamburgefontsiv xyz",
                        unicodes=[0x1D400, 0x1D41A])
    arabic = subset_font(f"{FONTS}/noto/NotoNaskhArabic-Regular.ttf",
                         "بسم الله الرحمن الرحيم سهم x", unicodes=[0x64B, 0x650, 0x670])
    kufi = subset_font(f"{FONTS}/noto/NotoKufiArabic-Regular.ttf", "سهم كتب", hinting=False)
    fonts = {
        "dejavu-subset.ttf": latin,
        "naskh-subset.ttf": arabic,
        "kufi-unhinted-subset.ttf": kufi,
        "built-cff.otf": cff_font(),
        "built-variable.ttf": variable_font(),
        "built-symbol.ttf": symbol_font(False),
        "built-symbol-arabic-codepage.ttf": symbol_font(True),
    }
    raw = {}
    for name, font in fonts.items():
        raw[name] = to_bytes(font)
        write("font_parse", name, raw[name])

    coll = TTCollection()
    coll.fonts = [TTFont(io.BytesIO(raw["dejavu-subset.ttf"])),
                  TTFont(io.BytesIO(raw["built-cff.otf"]))]
    buf = io.BytesIO()
    coll.save(buf)
    write("font_parse", "collection-ttf-cff.ttc", buf.getvalue())

    # Byte-built malformed containers.
    write("font_parse", "ttcf-empty-collection", b"ttcf" + struct.pack(">II", 0x10000, 0))
    write("font_parse", "ttcf-257-faces", b"ttcf" + struct.pack(">II", 0x10000, 257))
    write("font_parse", "ttcf-bad-version", b"ttcf" + struct.pack(">III", 0x30000, 1, 12))
    write("font_parse", "woff-signature", b"wOFF" + bytes(40))
    write("font_parse", "sfnt-header-only", struct.pack(">IHHHH", 0x10000, 0, 0, 0, 0))
    write("font_parse", "sfnt-truncated-directory", struct.pack(">IHHHH", 0x10000, 3, 0, 0, 0) +
          b"head" + bytes(8))

    # Tables cut from the fonts.
    for name in ["dejavu-subset.ttf", "naskh-subset.ttf", "built-cff.otf", "built-symbol.ttf",
                 "built-variable.ttf"]:
        f = TTFont(io.BytesIO(raw[name]))
        stem = name.rsplit(".", 1)[0]
        write("name_table", stem + ".name", f.reader["name"])
        glyphs = struct.pack(">H", f["maxp"].numGlyphs)
        write("cmap_coverage", stem + ".cmap", glyphs + f.reader["cmap"])
        for tag, prefix in (("GSUB", b"\x00"), ("GPOS", b"\x01")):
            if tag in f.reader.keys():
                write("layout_tables", f"{stem}.{tag}", prefix + f.reader[tag])

    # Byte-built name tables: format 1 with a language tag, Mac Roman, odd-length UTF-16 and
    # a lone surrogate, an undecodable encoding.
    strings = [b"\xd8\x3d", b"Caf\x8e", b"\x00A\x00", b"x", "ar-EG".encode("utf-16-be")]
    recs = [(3, 1, 0x409, 1), (1, 0, 0, 2), (0, 3, 0, 25), (3, 3, 0x804, 2), (3, 1, 0x8000, 4)]
    storage = b"".join(strings)
    hdr_len = 6 + 12 * len(recs) + 2 + 4
    body = b""
    off = 0
    for (p, e, l, n), s in zip(recs, strings):
        body += struct.pack(">HHHHHH", p, e, l, n, len(s), off)
        off += len(s)
    lang = struct.pack(">HHH", 1, len(strings[-1]), off - len(strings[-1]))
    write("name_table", "format1-mixed.name",
          struct.pack(">HHH", 1, len(recs), hdr_len) + body + lang + storage)
    write("name_table", "count-over-limit.name", struct.pack(">HHH", 0, 4000, 6))

    # Byte-built cmaps: format 12 with a group at glyph 0 and one past numGlyphs; format 13.
    def cmap_with(sub, plat=3, enc=10):
        return struct.pack(">HHHHI", 0, 1, plat, enc, 12) + sub
    f12 = struct.pack(">HHIII", 12, 0, 16 + 12 * 2, 0, 2) + \
        struct.pack(">III", 0x41, 0x5A, 0) + struct.pack(">III", 0x600, 0x6FF, 5)
    write("cmap_coverage", "format12-clipped.cmap", struct.pack(">H", 40) + cmap_with(f12))
    f13 = struct.pack(">HHIII", 13, 0, 16 + 12, 0, 1) + struct.pack(">III", 0, 0x10FFFF, 1)
    write("cmap_coverage", "format13-everything.cmap", struct.pack(">H", 2) + cmap_with(f13, 0, 6))

    # Layout: lookup 0 and 1 referencing each other through chaining contexts.
    def gsub_cycle():
        script = struct.pack(">H", 1) + b"arab" + struct.pack(">H", 8) + \
            struct.pack(">HHHH", 4, 0, 0xFFFF, 1) + struct.pack(">H", 0)
        feature = struct.pack(">H", 1) + b"rlig" + struct.pack(">H", 8) + \
            struct.pack(">HHH", 0, 1, 0)
        def lookup(other):
            # type 6 format 3 with one input coverage and one record pointing at `other`
            sub = struct.pack(">HH", 3, 0) + struct.pack(">HH", 1, 16) + struct.pack(">H", 0) + \
                struct.pack(">H", 1) + struct.pack(">HH", 0, other) + struct.pack(">HHH", 1, 1, 5)
            return struct.pack(">HHHH", 6, 0, 1, 8) + sub
        l0, l1 = lookup(1), lookup(0)
        lookups = struct.pack(">HHH", 2, 6, 6 + len(l0)) + l0 + l1
        s_off = 10
        f_off = s_off + len(script)
        l_off = f_off + len(feature)
        return struct.pack(">HHHHH", 1, 0, s_off, f_off, l_off) + script + feature + lookups
    write("layout_tables", "gsub-lookup-cycle", b"\x00" + gsub_cycle())
    write("layout_tables", "gpos-version-2", b"\x01" + struct.pack(">HHHHH", 2, 0, 0, 0, 0))


def dump(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode()


def add_copies(cache):
    """Every file again under another path, as a second copy of a font folder is cached."""
    for key, entry in list(cache["files"].items()):
        twin = copy.deepcopy(entry)
        path = "/fonts/copy/" + key.rsplit("/", 1)[1]
        for face in twin["faces"]:
            face["path"] = path
        twin["stamp"]["modified_secs"] += 1
        cache["files"][path] = twin


def cache_seeds():
    fonts = os.path.join(OUT, "font_parse")
    chosen = ["naskh-subset.ttf", "built-variable.ttf", "built-symbol.ttf",
              "collection-ttf-cff.ttc"]
    subprocess.run([SEED_TOOL, OUT] + [os.path.join(fonts, f) for f in chosen], check=True)
    path = os.path.join(OUT, "index_cache", "valid-cache.json")
    with open(path, "rb") as f:
        text = f.read()
    cache = json.loads(text)
    files = cache["files"]
    first_key = [k for k in files if "naskh" in k][0]
    coll_key = [k for k in files if k.endswith(".ttc")][0]

    def variant(name, change):
        c = copy.deepcopy(cache)
        change(c)
        write("index_cache", name, dump(c))

    variant("empty-files.json", lambda c: c.update(files={}))
    variant("other-policy.json", lambda c: c.update(policy=c["policy"].replace("65535", "65534")))
    variant("schema-1.json", lambda c: c.update(schema=1))
    variant("relative-key.json", lambda c: c.update(files={"fonts/x.ttf": c["files"][first_key]}))
    variant("path-edited.json",
            lambda c: c["files"][first_key]["faces"][0].update(path="/fonts/other.ttf"))
    variant("face-index-swapped.json",
            lambda c: c["files"][coll_key]["faces"].reverse())
    variant("size-differs.json",
            lambda c: c["files"][first_key]["stamp"].update(size=1))
    variant("partial-missing-32-pairs.json",
            lambda c: c["files"][first_key].update(
                partial_missing=[[["fr", "é"]] * 32] * len(c["files"][first_key]["faces"])))
    variant("partial-missing-restored.json",
            lambda c: c["files"][first_key].update(
                partial_missing=[[["ar", "ابتثجحخدذرزسشصضطظعغ"]]] *
                len(c["files"][first_key]["faces"])))
    variant("name-index-out-of-range.json",
            lambda c: c["files"][first_key]["faces"][0]["names"]["fields"].__setitem__(0, 9999))
    variant("language-row-bad.json",
            lambda c: c["files"][first_key]["faces"][0].update(
                languages=[["fr", "Full", ["é"]]]))
    variant("missing-cmap-kind.json",
            lambda c: c["files"][first_key]["faces"][0].pop("cmap_kind"))
    variant("missing-names.json",
            lambda c: c["files"][first_key]["faces"][0].pop("names"))
    variant("copies.json", add_copies)
    write("index_cache", "truncated.json", text[: len(text) // 2])
    write("index_cache", "duplicate-schema.json", text[:-1] + b',"schema":2}')
    write("index_cache", "deep-nesting.json", b"[" * 3000 + b"]" * 3000)
    write("index_cache", "not-json.json", b"\x00font-index")

    # Record seeds: the records written by the tool, plus a few damaged ones.
    records = sorted(os.listdir(os.path.join(OUT, "record_json")))
    with open(os.path.join(OUT, "record_json", "naskh-subset.ttf.0.json"), "rb") as f:
        rec = json.loads(f.read())
    def rvariant(name, change):
        r = copy.deepcopy(rec)
        change(r)
        write("record_json", name, dump(r))
    rvariant("no-preview-metrics.json", lambda r: r.pop("preview_metrics", None))
    rvariant("legacy-codepage.json", lambda r: r.update(cmap_kind={"LegacyCodepage": 1256}))
    rvariant("unknown-format.json", lambda r: r.update(format="Woff"))
    rvariant("languages-partial-33.json",
             lambda r: r.update(languages=[["fr", "Partial", ["é"] * 33]]))
    rvariant("names-18-fields.json", lambda r: r["names"]["fields"].pop())
    rvariant("names-as-array.json", lambda r: r.update(
        names=[r["names"]["strings"], r["names"]["fields"], r["names"]["localized"]]))
    rvariant("float-extremes.json", lambda r: r.update(axes=[
        {"tag": "wght", "min": -3.4e38, "default": 1e-45, "max": 3.4e38, "name": None}]))
    write("record_json", "duplicate-key.json", dump(rec)[:-1] + b',"width":5}')
    write("record_json", "tables-compact.json", dump(rec["tables"]))
    write("record_json", "scripts-compact.json", dump(rec["scripts"]))
    write("record_json", "languages-compact.json", dump(rec["languages"]))
    write("record_json", "names-compact.json", dump(rec["names"]))
    write("record_json", "records-array.json", dump([rec, rec]))


def profile_seeds():
    seeds = {
        "valid-compact.json": b'{"entries":[{"code":"ar","source":{"detected":"os"}},'
                              b'{"code":"en","source":"added"}],"max_sample_lines":3}',
        "valid-pretty.json": b'{\n  "entries": [\n    {\n      "code": "fa",\n      "source": {\n'
                             b'        "detected": "input"\n      }\n    }\n  ],\n'
                             b'  "max_sample_lines": 8\n}',
        "empty-entries.json": b'{"entries": []}',
        "empty-object.json": b"{}",
        "zero-lines.json": b'{"entries":[],"max_sample_lines":0}',
        "lines-300.json": b'{"max_sample_lines":300}',
        "lines-negative.json": b'{"max_sample_lines":-1}',
        "duplicate-key.json": b'{"entries":[],"entries":[]}',
        "unknown-code.json": b'{"entries":[{"code":"xx","source":"added"}]}',
        "duplicate-code-added.json": b'{"entries":[{"code":"en","source":{"detected":"os"}},'
                                     b'{"code":"en-US","source":"added"}]}',
        "tags-to-normalise.json": b'{"entries":[{"code":"zh_TW","source":{"detected":"locale"}},'
                                  b'{"code":"ar-SA","source":"added"}]}',
        "unknown-source.json": b'{"entries":[{"code":"en","source":{"detected":"keyboard"}}]}',
        "missing-source.json": b'{"entries":[{"code":"en"}]}',
        "unknown-keys.json": b'{"theme":"dark","entries":[{"code":"de","source":"added","x":1}]}',
        "trailing-garbage.json": b'{"entries":[]} x',
        "truncated.json": b'{"entries":[{"code":"ar","sou',
        "deep-nesting.json": b'{"entries":' + b"[" * 2000 + b"]" * 2000 + b"}",
        "not-utf8.json": b'{"entries":[{"code":"\xff\xfe","source":"added"}]}',
    }
    for name, data in seeds.items():
        write("profile", name, data)


main()
profile_seeds()
if SEED_TOOL:
    cache_seeds()
