// The tray panel opened again soon after it closed, against the whole program (kabuk-deneme): the
// panel loses the focus and closes, the icon is clicked again after a gap, and its new browser
// window comes as late as a browser's cold start does. The panel loads every time, is not closed
// by the host behind the user's back, and the icon still works at the end.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { kabukBaslat } from './destek/kopru.mjs';
import { tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

// Gaps from the focus loss to the next click; 0.3 s would be the closing click's guard.
const ARALIKLAR = [500, 1000, 2000, 2800];
const TEKRAR = 3;
// A browser that has to start takes seconds until its page runs.
const SOGUK_BASLANGIC = 3000;
// Longer than the host's grace for a page that went away (3 s).
const GOZLEM = 3500;
// Past the start's first seconds, in which the panel keeps the focus that the window the program
// opened by itself at start takes as it comes up (here the settings window: no device is known).
const BASLANGICTAN_SONRA = 16000;

let kabuk;
let tarayici;

before(async () => {
  kabuk = await kabukBaslat();
  tarayici = await tarayiciAc();
});
after(async () => {
  await tarayici?.kapat();
  await kabuk?.kapat();
});

const uyu = (ms) => new Promise((t) => setTimeout(t, ms));

// A click elsewhere: the page reports the focus loss, the host hides the panel and the page closes
// its browser window (a tab the test opened cannot close itself: the test closes it when asked).
async function odagiKaybet(s) {
  await s.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  const an = Date.now();
  await s.waitForFunction(() => window.__kapatildi === true);
  await s.kapat();
  return an;
}

// A click on the icon; the panel's page opens in a browser window after `gecikme`.
async function panelAc(gecikme) {
  const m = await kabuk.tepsi();
  const gosterildi = Date.now();
  await uyu(gecikme);
  const s = await tarayici.sayfa(undefined, { etiket: 'menu', saat: kabuk.simdi });
  // What the host asks of the page's window is seen, not done.
  await s.addInitScript(() => {
    window.close = () => {
      window.__kapatildi = true;
    };
  });
  await s.goto(m.adres);
  await s.waitForSelector('.mn');
  return { m, s, gosterildi };
}

test('panel kapandıktan kısa süre sonra yeniden açılınca her seferinde yüklenir ve açık kalır', async () => {
  let { m, s } = await panelAc(0);
  const kimlik = m.kimlik;
  kabuk.ilerlet(BASLANGICTAN_SONRA);
  for (const aralik of ARALIKLAR) {
    for (let i = 0; i < TEKRAR; i++) {
      const ad = `${aralik} ms, ${i + 1}. kez`;
      const odakKaybi = await odagiKaybet(s);
      await uyu(Math.max(0, odakKaybi + aralik - Date.now()));
      kabuk.ilerlet(aralik);
      const yeni = await panelAc(SOGUK_BASLANGIC);
      assert.equal(yeni.m.kimlik, kimlik, `${ad}: the same panel, never made anew`);
      await uyu(Math.max(0, yeni.gosterildi + SOGUK_BASLANGIC + GOZLEM - Date.now()));
      // A window the host closed asks its page to close.
      assert.equal(await yeni.s.evaluate(() => window.__kapatildi ?? false), false, `${ad}: the panel stays open`);
      assert.ok(await yeni.s.$('.mn'), ad);
      await temizOlmali(yeni.s);
      ({ m, s } = yeni);
    }
  }
  // The icon still works: the open panel closes on a click and opens on the next.
  await odagiKaybet(s);
  await uyu(400);
  kabuk.ilerlet(400);
  const son = await panelAc(0);
  assert.equal(son.m.kimlik, kimlik);
  assert.ok(await son.s.$('.mn'));
  await son.s.kapat();
});
