import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

import {
  birakmaDegisimi,
  cihazEtiketi,
  dizilisKonumu,
  dizilisYerlesimi,
  genislikGuncelle,
  kaymaAraligi,
  kaymaBul,
  suruklemeHedefi,
  tusDegisimi,
  varsayilanKayma,
  yanBul,
} from "./yerlesim.js";

const yakin = (a, b, tolerans = 1e-9) => Math.abs(a - b) <= tolerans;
const yakinDizi = (a, b, tolerans, mesaj) =>
  assert.ok(a.length === b.length && a.every((x, i) => yakin(x, b[i], tolerans)), `${mesaj}: ${a} != ${b}`);

// The cases that the host's placement is tested with too.
const { durumlar } = JSON.parse(
  readFileSync(new URL("../../../testdata/yerlesim_durumlari.json", import.meta.url), "utf8"),
);

test("placement: the shared table of cases", () => {
  assert.ok(durumlar.length > 0);
  for (const d of durumlar) {
    const ad = `${d.ad}, ${d.yan}, kayma ${d.kayma}`;
    const konum = dizilisKonumu(d.yan, d.kayma, d.ana, d.cihaz);
    yakinDizi(konum, d.sayfa, 1e-9, ad);
    // The host's whole pixels stay within one pixel of the drawing.
    yakinDizi(d.host, d.sayfa, 0.999999, `${ad} (host)`);
    // An offset read back from its own place is the offset, above 1000 read as 1000 (unless the
    // slide range has no length, where every offset is the same place).
    if (d.kayma !== null && d.ana[0] + d.cihaz[0] > 2 && d.ana[1] + d.cihaz[1] > 2) {
      assert.equal(kaymaBul(d.yan, konum[0], konum[1], d.ana, d.cihaz), Math.min(1000, d.kayma), ad);
    }
  }
});

test("slide range and default offset", () => {
  const tablo = [
    // main, device, range along Sol/Sag, range along Ust/Alt, default on Sol/Sag
    [[1920, 1080], [1366, 1024], [-854, 910], [-1139, 1693], 484],
    [[1920, 1080], [640, 400], [-334, 1014], [-534, 1814], 248],
    [[1920, 1080], [1280, 800], [-667, 947], [-1067, 1707], 413],
    [[1920, 1080], [2733, 2049], [-1869, 900], [-2413, 1600], 675],
    [[3, 2], [5, 7], [-6, 1], [-4, 2], 857],
    [[1, 1], [1, 1], [0, 0], [0, 0], 0],
  ];
  for (const [mac, cihaz, dikey, yatay, varsayilan] of tablo) {
    const ad = `${mac} / ${cihaz}`;
    assert.deepEqual(kaymaAraligi(cihaz[1], mac[1]), dikey, ad);
    assert.deepEqual(kaymaAraligi(cihaz[0], mac[0]), yatay, ad);
    assert.equal(varsayilanKayma("Sol", mac, cihaz), varsayilan, ad);
    assert.equal(varsayilanKayma("Sag", mac, cihaz), varsayilan, ad);
    if (mac[0] + cihaz[0] > 2) {
      assert.equal(varsayilanKayma("Ust", mac, cihaz), 500, ad);
      assert.equal(varsayilanKayma("Alt", mac, cihaz), 500, ad);
    }
  }
});

test("kaymaBul rounds a half up and clamps to 0..1000", () => {
  const mac = [1920, 1080];
  const cihaz = [1280, 800]; // Sag range [-667, 947], 1614 long
  const y = (k) => -667 + (1614 * k) / 1000;
  const tablo = [
    [y(0), 0],
    [y(0.5), 1], // exactly half a thousandth
    [y(0.49), 0],
    [y(999.5), 1000],
    [y(-0.5), 0], // -0.5 rounds up to 0
    [-5000, 0],
    [y(1000), 1000],
    [5000, 1000],
  ];
  for (const [konum, beklenen] of tablo) assert.equal(kaymaBul("Sag", 1920, konum, mac, cihaz), beklenen, `y ${konum}`);
  // Along Ust/Alt the x coordinate counts, the y is ignored.
  assert.equal(kaymaBul("Alt", -1067, 1e9, mac, cihaz), 0);
  assert.equal(kaymaBul("Ust", 1707, -1e9, mac, cihaz), 1000);
});

test("yanBul: the larger share wins, a tie goes to a vertical side", () => {
  const tablo = [
    [10, 0, 100, 100, "Sag"],
    [-10, 0, 100, 100, "Sol"],
    [0, 10, 100, 100, "Alt"],
    [0, -10, 100, 100, "Ust"],
    [0, 0, 100, 100, "Ust"],
    [50, 50, 100, 100, "Alt"],
    [50, -50, 100, 100, "Ust"],
    [-50, 50, 100, 100, "Alt"],
    [60, 50, 200, 100, "Alt"], // 0.3 against 0.5
    [60, 20, 200, 100, "Sag"], // 0.3 against 0.2
  ];
  for (const [ox, oy, nx, ny, yan] of tablo) assert.equal(yanBul(ox, oy, nx, ny), yan, `${ox},${oy} / ${nx},${ny}`);
});

test("layout in a 560-pixel panel", () => {
  const y = dizilisYerlesimi(560, "Sag", null, [1920, 1080], [1366, 1024]);
  assert.ok(yakin(y.u, 0.091825, 1e-6), `u ${y.u}`);
  const yuvarla = (r) => [r.sol, r.ust, r.genislik, r.yukseklik].map((v) => Math.round(v * 100) / 100);
  assert.deepEqual(yuvarla(y.mac), [129.13, 65.41, 176.3, 99.17]);
  assert.deepEqual(yuvarla(y.cihaz), [305.44, 65.41, 125.43, 94.03]);

  // The union of both screens is centred in the panel, whatever the side.
  for (const [W, yan, kayma] of [
    [560, "Ust", null],
    [560, "Alt", 1000],
    [300, "Sol", 0],
    [900, "Sag", 2000],
  ]) {
    const l = dizilisYerlesimi(W, yan, kayma, [1920, 1080], [1366, 1024]);
    const sol = Math.min(l.mac.sol, l.cihaz.sol);
    const sag = Math.max(l.mac.sol + l.mac.genislik, l.cihaz.sol + l.cihaz.genislik);
    const ust = Math.min(l.mac.ust, l.cihaz.ust);
    const alt = Math.max(l.mac.ust + l.mac.yukseklik, l.cihaz.ust + l.cihaz.yukseklik);
    assert.ok(yakin((sol + sag) / 2, W / 2, 1e-9) && yakin((ust + alt) / 2, 115, 1e-9), `${W} ${yan}`);
    assert.ok(sag - sol <= W * 0.88 + 1e-9 && alt - ust <= 230 * 0.84 + 1e-9, `${W} ${yan} fits`);
  }
  // An offset above 1000 is drawn as 1000.
  assert.deepEqual(
    dizilisYerlesimi(560, "Sag", 1500, [1920, 1080], [1366, 1024]),
    dizilisYerlesimi(560, "Sag", 1000, [1920, 1080], [1366, 1024]),
  );
});

// A drag in the 560-pixel panel with the main screen 1920 × 1080 and the device 1366 × 1024,
// stored on `Sag` with `kayma` as given; the rectangle is moved by (dx, dy) CSS pixels.
function surukle(kayma, dx, dy, yan = "Sag") {
  const mac = [1920, 1080];
  const cihaz = [1366, 1024];
  const l = dizilisYerlesimi(560, yan, kayma, mac, cihaz);
  const hedef = suruklemeHedefi(l, mac, cihaz, l.cihaz.sol + dx, l.cihaz.ust + dy);
  return { hedef, degisim: birakmaDegisimi(yan, l.cihaz, hedef), l };
}

test("drag target and commit on release", () => {
  // One thousandth of the Sag range (1764 units) is 0.162 CSS pixels at this scale.
  const tablo = [
    ["no move, offset none", null, 0, 0, { yan: "Sag", kayma: 484 }, null],
    ["no move, stored offset", 700, 0, 0, { yan: "Sag", kayma: 700 }, null],
    ["2 px down snaps within the threshold", 484, 0, 2, { yan: "Sag", kayma: 496 }, null],
    ["1 px across and 1 px down", 484, 1, 1, { yan: "Sag", kayma: 490 }, null],
    ["3 px down writes", 484, 0, 3, { yan: "Sag", kayma: 503 }, { yan: "Sag", kayma: 503 }],
    ["past the lower end of the edge", 484, 0, 90, { yan: "Sag", kayma: 1000 }, { yan: "Sag", kayma: 1000 }],
    ["past the upper end of the edge", 484, 0, -90, { yan: "Sag", kayma: 0 }, { yan: "Sag", kayma: 0 }],
    ["far below both screens", 484, 0, 500, { yan: "Alt", kayma: 1000 }, { yan: "Alt", kayma: 1000 }],
    ["over to the left side", null, -300, 0, { yan: "Sol" }, { yan: "Sol" }],
    ["below the main screen", null, -150, 90, { yan: "Alt" }, { yan: "Alt" }],
  ];
  for (const [ad, kayma, dx, dy, hedef, degisim] of tablo) {
    const s = surukle(kayma, dx, dy);
    for (const [alan, deger] of Object.entries(hedef)) assert.equal(s.hedef[alan], deger, `${ad}: ${alan}`);
    if (degisim === null) {
      assert.equal(s.degisim, null, ad);
    } else {
      assert.equal(s.degisim.yan, degisim.yan, ad);
      assert.equal(s.degisim.kayma, s.hedef.kayma, ad);
      assert.equal(typeof s.degisim.kayma, "number", `${ad}: a drag always writes a number`);
    }
  }
  // The target is drawn at the stored place's own formula.
  const s = surukle(484, 0, 3);
  const [x, y] = dizilisKonumu("Sag", 503, [1920, 1080], [1366, 1024]);
  assert.ok(yakin(s.hedef.sol, s.l.ox0 + x * s.l.u) && yakin(s.hedef.ust, s.l.oy0 + y * s.l.u));
});

test("birakmaDegisimi: the threshold is more than 2 CSS pixels", () => {
  const saklanan = { sol: 100, ust: 50 };
  const tablo = [
    [{ yan: "Sag", kayma: 10, sol: 100, ust: 52 }, null],
    [{ yan: "Sag", kayma: 10, sol: 101.5, ust: 49.5 }, null],
    [{ yan: "Sag", kayma: 10, sol: 100, ust: 52.01 }, { yan: "Sag", kayma: 10 }],
    [{ yan: "Alt", kayma: 500, sol: 100, ust: 50 }, { yan: "Alt", kayma: 500 }],
  ];
  for (const [hedef, beklenen] of tablo) assert.deepEqual(birakmaDegisimi("Sag", saklanan, hedef), beklenen);
});

test("arrow keys", () => {
  const mac = [1920, 1080];
  const cihaz = [1366, 1024];
  const islendi = (degisim) => ({ islendi: true, degisim });
  const tablo = [
    // key, shift, stored side, stored offset, result
    ["ArrowRight", false, "Sag", null, islendi(null)],
    ["ArrowDown", false, "Sag", null, islendi({ yan: "Alt", kayma: null })],
    ["ArrowLeft", false, "Sag", 700, islendi({ yan: "Sol", kayma: null })],
    ["ArrowUp", false, "Alt", 300, islendi({ yan: "Ust", kayma: null })],
    ["ArrowDown", true, "Sag", null, islendi({ yan: "Sag", kayma: 534 })],
    ["ArrowUp", true, "Sag", null, islendi({ yan: "Sag", kayma: 434 })],
    ["ArrowLeft", true, "Sag", null, islendi(null)],
    ["ArrowRight", true, "Sag", null, islendi(null)],
    ["ArrowDown", true, "Sol", 1000, islendi({ yan: "Sol", kayma: 1000 })],
    ["ArrowUp", true, "Sol", 20, islendi({ yan: "Sol", kayma: 0 })],
    ["ArrowUp", true, "Sol", 1500, islendi({ yan: "Sol", kayma: 950 })],
    ["ArrowRight", true, "Ust", null, islendi({ yan: "Ust", kayma: 550 })],
    ["ArrowLeft", true, "Alt", 0, islendi({ yan: "Alt", kayma: 0 })],
    ["ArrowDown", true, "Alt", 0, islendi(null)],
    ["Enter", false, "Sag", null, { islendi: false, degisim: null }],
    ["a", true, "Sag", null, { islendi: false, degisim: null }],
  ];
  for (const [tus, shift, yan, kayma, beklenen] of tablo) {
    assert.deepEqual(tusDegisimi(tus, shift, yan, kayma, mac, cihaz), beklenen, `${shift ? "Shift+" : ""}${tus} on ${yan} ${kayma}`);
  }
});

test("panel width: changes of one pixel or less are ignored", () => {
  const tablo = [
    [560, 560, 560],
    [560, 561, 560],
    [560, 559, 560],
    [560, 561.5, 561.5],
    [560, 420, 420],
  ];
  for (const [W, olculen, beklenen] of tablo) assert.equal(genislikGuncelle(W, olculen), beklenen, `${W} -> ${olculen}`);
});

test("accessible label", () => {
  assert.equal(
    cihazEtiketi("iPad", "Masaüstü", "Sag"),
    "iPad, Masaüstü ekranının sağında. Yerini değiştirmek için sürükleyin ya da ok tuşlarına basın; " +
      "Shift ile ok tuşları kenar boyunca kaydırır.",
  );
  assert.match(cihazEtiketi("a", "b", "Ust"), /^a, b ekranının üstünde\./);
});
