// Checks that each interface font maps every character the interface draws with it.
//   node tools/check-font-coverage.mjs <font.ttf>...
// Exits 1 and lists the missing characters when any font lacks one.
import fs from "node:fs";

function ranges(...pairs) {
  const out = [];
  for (const [a, b] of pairs) for (let c = a; c <= b; c++) out.push(c);
  return out;
}

const REQUIRED = [
  ...ranges([0x20, 0x7e], [0xa0, 0xff], [0x100, 0x17f]),              // Latin
  ...ranges([0x391, 0x3a1], [0x3a3, 0x3a9], [0x3b1, 0x3c9]),          // Greek
  ...ranges([0x400, 0x45f]),                                           // Cyrillic
  ...Array.from("↑↓▾▸·…—–×", (c) => c.codePointAt(0)),                // interface symbols
];

// Returns the set of code points the font's Unicode cmap subtables map to a glyph.
export function cmapCodePoints(buf) {
  const u16 = (o) => buf.readUInt16BE(o);
  const u32 = (o) => buf.readUInt32BE(o);
  const tag = buf.toString("latin1", 0, 4);
  if (tag !== "\0\x01\0\0" && tag !== "true" && tag !== "OTTO") throw new Error("not an sfnt font");
  const numTables = u16(4);
  let cmap = -1;
  for (let t = 0; t < numTables; t++) {
    const rec = 12 + 16 * t;
    if (buf.toString("latin1", rec, rec + 4) === "cmap") cmap = u32(rec + 8);
  }
  if (cmap < 0) throw new Error("no cmap table");
  const cps = new Set();
  const n = u16(cmap + 2);
  for (let s = 0; s < n; s++) {
    const platform = u16(cmap + 4 + 8 * s);
    const encoding = u16(cmap + 6 + 8 * s);
    const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
    if (!unicode) continue;
    const sub = cmap + u32(cmap + 8 + 8 * s);
    const format = u16(sub);
    if (format === 4) {
      const segX2 = u16(sub + 6);
      const ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2, offs = deltas + segX2;
      for (let k = 0; k < segX2 / 2; k++) {
        const end = u16(ends + 2 * k), start = u16(starts + 2 * k);
        const delta = u16(deltas + 2 * k), ro = u16(offs + 2 * k);
        for (let c = start; c <= end && c !== 0xffff; c++) {
          let glyph;
          if (ro === 0) glyph = (c + delta) & 0xffff;
          else {
            const g = u16(offs + 2 * k + ro + 2 * (c - start));
            glyph = g === 0 ? 0 : (g + delta) & 0xffff;
          }
          if (glyph !== 0) cps.add(c);
        }
      }
    } else if (format === 12) {
      const groups = u32(sub + 12);
      for (let g = 0; g < groups; g++) {
        const o = sub + 16 + 12 * g;
        const first = u32(o), last = u32(o + 4), glyph = u32(o + 8);
        for (let c = first; c <= last; c++) if (glyph + (c - first) !== 0) cps.add(c);
      }
    }
  }
  return cps;
}

let ok = true;
for (const file of process.argv.slice(2)) {
  const have = cmapCodePoints(fs.readFileSync(file));
  const missing = REQUIRED.filter((c) => !have.has(c));
  if (missing.length) {
    ok = false;
    console.error(`${file}: missing ${missing.map((c) => "U+" + c.toString(16).toUpperCase().padStart(4, "0")).join(" ")}`);
  } else {
    console.log(`${file}: covers all ${REQUIRED.length} interface characters`);
  }
}
process.exit(ok ? 0 : 1);
