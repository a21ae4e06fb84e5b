// Unit tests of the exemplar-set parser: node --test tools/gen-data.test.mjs
import assert from "node:assert/strict";
import test from "node:test";
import { flattenSorted, parseUnicodeSet } from "./gen-data.mjs";

const cps = (s) => Array.from(s, (c) => c.codePointAt(0));

test("plain characters, ranges and strings", () => {
  assert.deepEqual(parseUnicodeSet("[a c-e {ch}]"), cps("acdech"));
  // A string contributes each of its code points, combining marks included.
  assert.deepEqual(flattenSorted(parseUnicodeSet("[{ij}{íj́} i j]")), [0x69, 0x6a, 0xed, 0x301]);
});

test("escapes", () => {
  assert.deepEqual(parseUnicodeSet("[\\u2019 \\U0001F600 \\x{1EE} \\x41]"), [0x2019, 0x1f600, 0x1ee, 0x41]);
  assert.deepEqual(parseUnicodeSet("[\\- \\\\ \\[ \\] \\{ \\}]"), cps("-\\[]{}"));
  assert.deepEqual(parseUnicodeSet("[\\u0061-\\u0063]"), cps("abc"));
  assert.deepEqual(parseUnicodeSet("[{a\\u0301}]"), [0x61, 0x301]);
});

test("a hyphen before the closing bracket is literal", () => {
  assert.deepEqual(parseUnicodeSet("[a -]"), cps("a-"));
});

test("flattening removes duplicates and sorts by code point", () => {
  assert.deepEqual(flattenSorted(parseUnicodeSet("[b a {ab} \\u0061]")), [0x61, 0x62]);
  assert.deepEqual(flattenSorted([0x1f600, 0x61, 0x10000]), [0x61, 0x10000, 0x1f600]);
});

test("unsupported or malformed syntax is rejected", () => {
  for (const bad of ["a b", "[^a]", "[a", "[[:L:]]", "[a] b", "[z-a]", "[{a]", "[\\u12]", "[a&b]"]) {
    assert.throws(() => parseUnicodeSet(bad), undefined, bad);
  }
});
