// The lifecycle of a screen test file against the fake back end: one kopru-deneme and one Chromium
// for the file, and a fake back end per window opened or per test, closed after each test.
import { after, afterEach, before, beforeEach } from 'node:test';
import { kopruBaslat } from './kopru.mjs';
import { sahteArkaBaslat } from './sahte_arka.mjs';
import { SABIT_AN, bekle, tarayiciAc } from './tarayici.mjs';

// The bridge and the browser of one test file, started before its first test and closed after its
// last; the object holds them once they are up.
function dosyaIcin() {
  const d = { kopru: null, tarayici: null };
  before(async () => {
    d.kopru = await kopruBaslat();
    d.tarayici = await tarayiciAc();
  });
  after(async () => {
    await d.tarayici?.kapat();
    await d.kopru?.kapat();
  });
  return d;
}

// Registers the hooks; `ac(etiket, {durum, uygula, hazirla, durgun, ...sayfa})` starts a fake back
// end with that snapshot, lets `hazirla(arka)` set its answers, and opens the window's page on it;
// `arka()` is the current fake back end. With `durgun` the page's clock stands still from before
// the page loads: its timers, animation frames and effects run only in `clock.runFor`, so timings
// are exact whatever the machine's load.
export function ekranDuzeni() {
  const dosya = dosyaIcin();
  let arka = null;
  const bitir = async () => {
    await arka?.kapat();
    arka = null;
  };
  afterEach(bitir);
  return {
    arka: () => arka,
    bitir,
    ac: async (etiket, { durum, uygula = true, hazirla, durgun = false, ...sayfa } = {}) => {
      await bitir();
      arka = await sahteArkaBaslat({ kopru: dosya.kopru, uygula, durum });
      hazirla?.(arka);
      const p = await arka.pencere(etiket);
      if (!durgun) return dosya.tarayici.sayfa(p.adres, { etiket, ...sayfa });
      const s = await dosya.tarayici.sayfa(null, { etiket, ...sayfa });
      // A minute on: later than the clock can have run by itself while the tab was made.
      await s.clock.pauseAt(SABIT_AN + 60_000);
      await s.goto(p.adres);
      return s;
    },
  };
}

// On a page whose clock stands still: moves it on in steps of `adim` ms until `kosul` holds.
export async function saatleBekle(s, kosul, adim = 20) {
  return bekle(async () => {
    await s.clock.runFor(adim);
    return kosul();
  });
}

// Registers the hooks of a file whose every test starts on a fresh fake back end in its applying
// mode: one kopru-deneme and one Chromium for the file. `durum()` gives the back end's first
// snapshot (none: the fake's own). The returned object holds the current `kopru`, `tarayici` and `arka`.
export function arkaliDuzen(durum = () => undefined) {
  const d = dosyaIcin();
  d.arka = null;
  beforeEach(async () => {
    d.arka = await sahteArkaBaslat({ kopru: d.kopru, uygula: true, durum: durum() });
  });
  afterEach(async () => {
    await d.arka?.kapat();
    d.arka = null;
  });
  return d;
}
