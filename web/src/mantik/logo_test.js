import { test } from "node:test";
import assert from "node:assert/strict";

import { logoAni, logoKutusu, logoPozu, yavaslat } from "./logo.js";

const yakin = (a, b) => Math.abs(a - b) < 1e-9;

test("the view box grows about x = 35 once the texts are measured", () => {
  const tablo = [
    [null, false, 68],
    [null, true, 92],
    [{ L1: 50, L2: 80.5 }, false, 208],
    [{ L1: 50, L2: 80.5 }, true, 232],
  ];
  for (const [olcum, dalgali, W] of tablo) {
    const k = logoKutusu(olcum, dalgali);
    assert.deepEqual(k, { x: 35 - W / 2, y: 11, genislik: W, yukseklik: 36 }, `${JSON.stringify(olcum)} ${dalgali}`);
  }
});

test("the pose at the start, half way and the end", () => {
  const olcum = { L1: 52, L2: 90.5 }; // d = 60, f = 92
  assert.deepEqual(logoPozu(olcum, 0, false), {
    dis: -0, ikinci: 0, ekran: 0, klip1: 0, klip2: 0, metin1: false, metin2: false, dolu: false,
  });
  assert.deepEqual(logoPozu(olcum, 0.5, false), {
    dis: -38, ikinci: 30, ekran: 76, klip1: 30, klip2: 46, metin1: true, metin2: true, dolu: false,
  });
  assert.deepEqual(logoPozu(olcum, 1, true), {
    dis: -76, ikinci: 60, ekran: 152, klip1: 60, klip2: 92, metin1: true, metin2: true, dolu: true,
  });
  // A text shows only once more than 1.5 units of it are uncovered.
  assert.equal(logoPozu(olcum, 1.5 / 60, false).metin1, false);
  assert.equal(logoPozu(olcum, 1.51 / 60, false).metin1, true);
  assert.equal(logoPozu(olcum, 1.5 / 92, false).metin2, false);
  // Before the measurement the texts count as empty.
  assert.deepEqual(logoPozu(null, 1, true), {
    dis: -4.75, ikinci: 8, ekran: 9.5, klip1: 8, klip2: 1.5, metin1: true, metin2: false, dolu: true,
  });
});

test("a run: 250 ms collapsed, 550 ms of ease-out cubic, then the filled end", () => {
  const tablo = [
    [0, 0, false, false],
    [249, 0, false, false],
    [250, 0, false, false],
    [250 + 275, 0.875, false, false],
    [250 + 549, yavaslat(549 / 550), false, false],
    [800, 1, true, true],
    [5000, 1, true, true],
  ];
  for (const [t, e, dolu, bitti] of tablo) {
    const a = logoAni(t);
    assert.ok(yakin(a.e, e), `${t}: e ${a.e}`);
    assert.deepEqual([a.dolu, a.bitti], [dolu, bitti], String(t));
  }
  assert.ok(yakin(yavaslat(0), 0) && yakin(yavaslat(1), 1) && yakin(yavaslat(0.5), 0.875));
});
