import { test } from "node:test";
import assert from "node:assert/strict";

import { VARSAYILAN_VURGU, parlaklik, seciliVurgu, vurguDegerleri, vurguRenkleri } from "./vurgu.js";

const KOYU = "#1B0F06";
const BEYAZ = "#FFFFFF";

test("text colour on the accent", () => {
  const tablo = [
    ["#FFFFFF", KOYU],
    ["#000000", BEYAZ],
    ["#7F7F7F", BEYAZ], // luminance 0.498
    ["#808080", KOYU], // luminance 0.502
    ["#ff8a3d", KOYU], // written in lower case, kept as written
    ["#0000FF", BEYAZ],
    ["#00FF00", KOYU],
  ];
  for (const [renk, ustu] of tablo) assert.deepEqual(vurguDegerleri(renk), { vurgu: renk, vurguUstu: ustu }, renk);
});

test("the five offered accents take the dark text", () => {
  assert.deepEqual(
    vurguRenkleri.map((v) => v.renk),
    ["#FF8A3D", "#6F86FF", "#2DD4BF", "#FF6B8A", "#9B82FF"],
  );
  for (const { renk } of vurguRenkleri) {
    const l = parlaklik(renk);
    assert.ok(l > 0.54 && l < 0.69, `${renk}: ${l}`);
    assert.equal(vurguDegerleri(renk).vurguUstu, KOYU, renk);
  }
  assert.ok(Math.abs(parlaklik(VARSAYILAN_VURGU) - 0.6169) < 5e-5);
});

test("anything but #RRGGBB falls back to the default accent", () => {
  const varsayilan = { vurgu: "#FF8A3D", vurguUstu: KOYU };
  for (const renk of ["", "#FFF", "FF8A3D", "#FF8A3D00", "#GG0000", "red", "#ff8a3d;color:red", " #FF8A3D", null, undefined, 0xff8a3d]) {
    assert.deepEqual(vurguDegerleri(renk), varsayilan, String(renk));
    assert.equal(parlaklik(renk), null, String(renk));
  }
});

test("the pressed swatch ignores letter case", () => {
  assert.equal(seciliVurgu("#ff8a3d").ad, "Turuncu");
  assert.equal(seciliVurgu("#9B82FF").ad, "Mor");
  assert.equal(seciliVurgu("#123456"), null);
  assert.equal(seciliVurgu(undefined), null);
});
