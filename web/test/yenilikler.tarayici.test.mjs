// The what's-new window in Chromium against the fake back end, on the fake clock: the story's
// steps, pause and keys, the list and back, marking the version as seen once, the scenes'
// structure and timing, and screenshots of both views in both themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { durumOrnegi, uygulamaAyari } from './destek/durum_ornegi.mjs';
import { ekranDuzeni, saatleBekle } from './destek/duzen.mjs';
import { ciktiYolu, temizOlmali } from './destek/tarayici.mjs';

const duzen = ekranDuzeni();
let arka;

const GORULMUS = durumOrnegi({ uygulama: uygulamaAyari({ son_surum: '0.1.0' }) });

// The page's clock stands still but in runFor; its last 120 ms draw the first snapshot and start the
// story's timer, so the first step falls between 5,880 and 6,000 ms after the return.
async function ac(durum = GORULMUS, secenek = {}) {
  const s = await duzen.ac('yenilikler', { durum, durgun: true, ...secenek });
  arka = duzen.arka();
  await saatleBekle(s, async () => arka.dinliyorMu('yenilikler', 'durum') && (await s.$('.yh')));
  await s.clock.runFor(100);
  return s;
}

const baslik = (s) => s.textContent('.yh-ust > span');
const metin = (s) => s.textContent('.yh-metin h2');
const cubuklar = (s) => s.$$eval('.yh-cubuklar > span', (x) => x.map((e) => e.className).join(','));

test('hikâye: on kez 6 saniye arayla ilerler ve son öğede durur', async () => {
  const s = await ac();
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 1/11');
  assert.equal(await metin(s), 'Ortak pano');
  assert.equal(await s.$eval('.yh', (e) => e.style.getPropertyValue('--sure')), '6000ms');
  assert.equal(await s.evaluate(() => document.activeElement.textContent), 'Sonraki');
  assert.equal(await s.getByRole('button', { name: 'Geri' }).isDisabled(), true);
  await s.clock.runFor(5850);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 1/11');
  await s.clock.runFor(200);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 2/11');
  assert.equal(await cubuklar(s), 'gecti,simdi,,,,,,,,,');
  await s.clock.runFor(6000 * 2);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 4/11');
  await s.clock.runFor(6000 * 7);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 11/11');
  assert.equal(await metin(s), 'Düzeltmeler');
  assert.equal(await s.textContent('.yn-alt .ana'), 'Son');
  await s.clock.runFor(60000);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 11/11');
  // "Sonraki yenilik" on the last item changes nothing; "Son" closes the window.
  await s.getByRole('button', { name: 'Sonraki yenilik' }).click();
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 11/11');
  await s.getByRole('button', { name: 'Son', exact: true }).click();
  await arka.bekle(() => arka.islemler({ islem: 'window|close' }).length === 1);
  await temizOlmali(s);
  await s.kapat();
});

test('hikâye: işaretçi sahnedeyken durur, çıkınca öğe yeniden tam 6 saniye alır', async () => {
  const s = await ac();
  await s.clock.runFor(4000);
  await s.hover('.yh-sahne-kutu');
  assert.match(await s.getAttribute('.yh', 'class'), /\bdur\b/);
  assert.match(await s.getAttribute('.yh-sahne', 'class'), /\bdur\b/);
  await s.clock.runFor(30000);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 1/11');
  await s.mouse.move(5, 5);
  assert.doesNotMatch(await s.getAttribute('.yh', 'class'), /\bdur\b/);
  await s.clock.runFor(5990);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 1/11');
  await s.clock.runFor(10);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 2/11');
  await temizOlmali(s);
  await s.kapat();
});

test('oklar, Geri ve görünmez düğmeler; liste görünümünde oklar gizli adımı taşır', async () => {
  const s = await ac();
  await s.keyboard.press('ArrowLeft');
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 1/11');
  for (let i = 0; i < 3; i++) await s.keyboard.press('ArrowRight');
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 4/11');
  assert.equal(await metin(s), 'Ayna kipi');
  await s.getByRole('button', { name: 'Geri' }).click();
  await s.getByRole('button', { name: 'Önceki yenilik' }).click();
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 2/11');
  await s.getByRole('button', { name: 'Sonraki yenilik' }).click();
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 3/11');

  await s.getByRole('button', { name: 'Tümünü gör' }).click();
  await s.clock.runFor(50);
  await s.waitForSelector('.yn .yn-liste');
  assert.equal(await s.locator('.yn-oge').count(), 11);
  assert.equal(await s.textContent('.yn-surum'), 'Sürüm 0.1.0 kuruldu');
  assert.equal(await s.evaluate(() => document.activeElement.textContent), 'Kapat');
  // The story's timer does not run behind the list.
  await s.clock.runFor(20000);
  await s.keyboard.press('ArrowRight');
  await s.keyboard.press('ArrowRight');
  await s.getByRole('button', { name: 'Hikâye olarak izle' }).click();
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 5/11');
  assert.equal(await metin(s), 'Birden çok tablet');
  await s.clock.runFor(5990);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 5/11');
  await s.clock.runFor(10);
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 6/11');
  await s.getByRole('button', { name: 'Kapat' }).click();
  await arka.bekle(() => arka.islemler({ islem: 'window|close' }).length === 1);
  await temizOlmali(s);
  await s.kapat();
});

test('görüldü: sürüm saklanandan farklıysa bir kez gönderilir; aynıysa hiç; hatası yutulur', async () => {
  for (const [son_surum, adet] of [
    ['', 1],
    ['0.0.9', 1],
    ['0.1.0', 0],
  ]) {
    const durum = durumOrnegi({ uygulama: uygulamaAyari({ son_surum }) });
    const s = await ac(durum);
    if (adet) await arka.bekle(() => arka.cagrilar({ komut: 'yenilikler_goruldu' }).length === 1);
    for (let i = 0; i < 3; i++) arka.durumYay((d) => ({ ...d, kullanim: { bugun: i, hafta: i, toplam: i } }));
    // A last snapshot whose accent shows that the page has taken them all and run their effects.
    arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, vurgu: '#2DD4BF' } }));
    await saatleBekle(s, () => s.evaluate(() => document.documentElement.style.getPropertyValue('--vurgu') === '#2DD4BF'));
    await s.clock.runFor(500);
    assert.equal(arka.cagrilar({ komut: 'yenilikler_goruldu' }).length, adet, son_surum);
    await temizOlmali(s);
    await s.kapat();
    await duzen.bitir();
  }
  // A failure is swallowed; the window works on.
  const s = await duzen.ac('yenilikler', {
    durum: durumOrnegi(),
    hazirla: (a) => a.komut('yenilikler_goruldu', { hata: 'uygulama.json yazılamadı' }),
  });
  arka = duzen.arka();
  await s.waitForSelector('.yh');
  await arka.bekle(() => arka.cagrilar({ komut: 'yenilikler_goruldu' }).length === 1);
  await s.keyboard.press('ArrowRight');
  assert.equal(await baslik(s), 'Sürüm 0.1.0 · 2/11');
  await temizOlmali(s);
  await s.kapat();
});

test('kaydı olmayan sürüm ilk kaydı kendi numarasıyla gösterir', async () => {
  const s = await ac(durumOrnegi({ surum: '0.2.0', uygulama: uygulamaAyari({ son_surum: '0.2.0' }) }));
  assert.equal(await baslik(s), 'Sürüm 0.2.0 · 1/11');
  assert.equal(await metin(s), 'Ortak pano');
  await temizOlmali(s);
  await s.kapat();
});

test('sahneler: her öğenin sahnesi, 6 saniyelik döngü, her adımda yeniden çizilir', async () => {
  const s = await ac(GORULMUS, { hareket: 'no-preference' });
  const simgeler = ['pano', 'dosya', 'pil', 'ayna', 'tablet', 'yer', 'dokunmatik', 'kalem', 'dizilis', 'guncelleme', 'duzeltme'];
  for (const [i, simge] of simgeler.entries()) {
    const sahne = await s.$eval('.yh-sahne', (e) => ({
      simge: e.dataset.simge,
      kutu: e.getAttribute('viewBox'),
      gizli: e.getAttribute('aria-hidden'),
      oynayan: [...e.querySelectorAll('.yh-oynar')].map((x) => {
        const st = getComputedStyle(x);
        return [st.animationName, st.animationDuration, st.animationIterationCount, st.animationTimingFunction];
      }),
      onceki: e.onceki === true,
    }));
    assert.equal(sahne.simge, simge);
    assert.equal(sahne.kutu, '0 0 420 220');
    assert.equal(sahne.gizli, 'true');
    assert.ok(sahne.oynayan.length > 0, simge);
    for (const [ad, sure, tekrar, egri] of sahne.oynayan) {
      assert.notEqual(ad, 'none', simge);
      assert.deepEqual([sure, tekrar, egri], ['6s', 'infinite', 'cubic-bezier(0.45, 0, 0.2, 1)'], `${simge} ${ad}`);
    }
    // Every step draws its scene anew, so its animations start from 0 %.
    assert.equal(sahne.onceki, false, simge);
    await s.$eval('.yh-sahne', (e) => (e.onceki = true));
    if (i < simgeler.length - 1) await s.clock.runFor(6000);
  }
  await temizOlmali(s);
  await s.kapat();
});

test('sahneler: duraklatınca animasyonlar durur; yeni öğe duraklatılmışken ilk karesinde bekler', async () => {
  const s = await ac(GORULMUS, { hareket: 'no-preference' });
  await s.clock.runFor(1000);
  await s.hover('.yh-sahne-kutu');
  const durumlar = () => s.$eval('.yh-sahne', (e) => e.getAnimations({ subtree: true }).map((a) => a.playState));
  assert.ok((await durumlar()).every((d) => d === 'paused'));
  await s.getByRole('button', { name: 'Sonraki yenilik' }).click();
  assert.equal(await s.getAttribute('.yh-sahne', 'data-simge'), 'dosya');
  await s.clock.runFor(2000);
  const zamanlar = await s.$eval('.yh-sahne', (e) => e.getAnimations({ subtree: true }).map((a) => [a.playState, a.currentTime]));
  assert.ok(zamanlar.every(([d, t]) => d === 'paused' && t === 0), JSON.stringify(zamanlar));
  await temizOlmali(s);
  await s.kapat();
});

test('az hareket: sahneler kıpırdamaz', async () => {
  const s = await ac(GORULMUS, { hareket: 'reduce' });
  for (let i = 0; i < 11; i++) {
    assert.deepEqual(await s.$eval('.yh-sahne', (e) => e.getAnimations({ subtree: true }).length), 0);
    await s.keyboard.press('ArrowRight');
  }
  await temizOlmali(s);
  await s.kapat();
});

// CSS animations run on the document's own timeline, not the fake clock: a shot stops every one
// of them 3 s in, past the entries and at the middle of a scene's loop.
const animasyonlariDurdur = () =>
  document.getAnimations().forEach((a) => {
    a.pause();
    a.currentTime = 3000;
  });

test('ekran görüntüleri: hikâyenin her sahnesi ve liste, iki temada', async () => {
  for (const renkDuzeni of ['dark', 'light']) {
    const tema = renkDuzeni === 'dark' ? 'koyu' : 'acik';
    const s = await ac(GORULMUS, { renkDuzeni, hareket: 'no-preference' });
    for (let i = 0; i < 11; i++) {
      const simge = await s.getAttribute('.yh-sahne', 'data-simge');
      await s.clock.runFor(3000);
      await s.evaluate(animasyonlariDurdur);
      await s.screenshot({ path: await ciktiYolu(`yenilikler-hikaye-${String(i + 1).padStart(2, '0')}-${simge}-${tema}.png`) });
      await s.clock.runFor(3000);
    }
    await s.getByRole('button', { name: 'Tümünü gör' }).click();
    await s.clock.runFor(2000);
    await s.evaluate(animasyonlariDurdur);
    await s.screenshot({ path: await ciktiYolu(`yenilikler-liste-${tema}.png`) });
    await temizOlmali(s);
    await s.kapat();
    await duzen.bitir();
  }
});
