// The page shell in Chromium against the fake back end: the screen by label, the show-once rule,
// the pull on focus, the accent colour, text from the snapshot as text, the drag strips, and
// screenshots of every window's frame in both themes.
import { beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { stat } from 'node:fs/promises';
import { bagliCihaz, cihazBilgisi, durumOrnegi, uygulamaAyari } from './destek/durum_ornegi.mjs';
import { arkaliDuzen } from './destek/duzen.mjs';
import { SAAT_DILIMI, SABIT_AN, YAZ_SAATLI_DILIM, ciktiYolu, temizOlmali } from './destek/tarayici.mjs';

const duzen = arkaliDuzen();
let tarayici;
let arka;
beforeEach(() => ({ tarayici, arka } = duzen));

async function ac(etiket, secenek = {}) {
  const p = await arka.pencere(etiket);
  return tarayici.sayfa(p.adres, { etiket, ...secenek });
}

const kokDegeri = (sayfa, ad) =>
  sayfa.evaluate((ad) => getComputedStyle(document.documentElement).getPropertyValue(ad).trim(), ad);

const EKRANLAR = [
  ['ayarlar', '.pencere > nav.kenar > .kenar-ust[data-surukleme-alani="true"]'],
  ['cihaz-ekle', '.ce > .ce-ust[data-surukleme-alani="true"]'],
  ['menu', '#root > .mn'],
  ['yenilikler', '.yh > .ce-ust[data-surukleme-alani="true"]'],
  ['baska-bir-pencere', '.pencere > main.icerik > .icerik-ust[data-surukleme-alani="true"]'],
];

test('her pencere etiketinin ekranını çizer; bilinmeyen etiket ayarları', async () => {
  for (const [etiket, secici] of EKRANLAR) {
    const s = await ac(etiket);
    await s.waitForSelector(secici);
    assert.equal(await s.title(), 'Ravez Oduvavi');
    assert.equal(await s.getAttribute('html', 'lang'), 'tr');
    // Not a Windows user agent here: the page leaves the root attribute alone.
    assert.equal(await s.getAttribute('html', 'data-os'), null);
    await temizOlmali(s);
    await s.kapat();
  }
});

test('ilk durumdan önce hiçbir şey çizilmez, pencere gizli kalır ve vurgu stil dosyasınınkidir', async () => {
  // The first snapshot waits until the test lets it go.
  const birak = arka.beklet('durum');
  const s = await ac('ayarlar');
  await arka.bekle(() => arka.cagrilar({ komut: 'durum' }).length === 1);
  assert.equal(await s.evaluate(() => document.getElementById('root').childElementCount), 0);
  assert.deepEqual(arka.islemler({ islem: 'window|show' }), []);
  assert.equal(await kokDegeri(s, '--vurgu'), '#ff8a3d');
  assert.equal(await kokDegeri(s, '--vurgu-ustu'), '#1b0f06');
  birak();
  await s.waitForSelector('.pencere');
  await arka.bekle(() => arka.islemler({ islem: 'window|set_focus' }).length === 1);
  await temizOlmali(s);
  await s.kapat();
});

test('beş durumda bir kez gösterilir ve sonra bir kez odaklanır; tepsi paneli hiç', async () => {
  for (const etiket of ['ayarlar', 'cihaz-ekle', 'yenilikler', 'menu']) {
    const s = await ac(etiket);
    await s.waitForSelector('#root > *');
    await arka.bekle(() => arka.dinliyorMu(etiket, 'durum'));
    // The first snapshot's show and focus are in (the focus follows the show's answer) before the
    // later snapshots come; the panel has none to wait for.
    if (etiket !== 'menu') await arka.bekle(() => arka.islemler({ pencere: etiket, islem: 'window|set_focus' }).length > 0);
    for (let i = 1; i <= 5; i++) arka.durumYay((d) => ({ ...d, kullanim: { bugun: i, hafta: i, toplam: i } }));
    await s.clock.runFor(500);
    await s.waitForTimeout(200);
    const islemler = arka
      .islemler({ pencere: etiket })
      .map((i) => i.islem)
      .filter((i) => i === 'window|show' || i === 'window|set_focus');
    assert.deepEqual(islemler, etiket === 'menu' ? [] : ['window|show', 'window|set_focus'], etiket);
    await temizOlmali(s);
    await s.kapat();
  }
});

test('gösterme reddedilirse odaklanmaz ve yakalanmamış hata kalmaz', async () => {
  arka.islem('window|show', { hata: 'pencere gösterilemedi' });
  const s = await ac('cihaz-ekle');
  await arka.bekle(() => arka.islemler({ islem: 'window|show' }).length === 1);
  await s.clock.runFor(500);
  await s.waitForTimeout(200);
  assert.deepEqual(arka.islemler({ islem: 'window|set_focus' }), []);
  await temizOlmali(s);
  await s.kapat();
});

test('pencere her odaklandığında durum bir kez daha çekilir', async () => {
  const s = await ac('yenilikler');
  await s.waitForSelector('.yh');
  const once = arka.cagrilar({ komut: 'durum' }).length;
  for (let i = 1; i <= 3; i++) {
    await s.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    await arka.bekle(() => arka.cagrilar({ komut: 'durum' }).length === once + i);
  }
  await s.waitForTimeout(200);
  assert.equal(arka.cagrilar({ komut: 'durum' }).length, once + 3);
  // The pulled snapshot replaces the page's state: here the accent changes by pull alone.
  arka.komut('durum', { deger: durumOrnegi({ uygulama: uygulamaAyari({ vurgu: '#2DD4BF' }) }) });
  await s.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await s.waitForFunction(() => document.documentElement.style.getPropertyValue('--vurgu') === '#2DD4BF');
  await temizOlmali(s);
  await s.kapat();
});

test('vurgu rengi ve üstündeki yazının rengi', async () => {
  const s = await ac('ayarlar');
  await s.waitForSelector('.pencere');
  const tablo = [
    ['#FFFFFF', '#FFFFFF', '#1B0F06'],
    ['#000000', '#000000', '#FFFFFF'],
    ['#7F7F7F', '#7F7F7F', '#FFFFFF'],
    ['#808080', '#808080', '#1B0F06'],
    ['#FF8A3D', '#FF8A3D', '#1B0F06'],
    ['#6F86FF', '#6F86FF', '#1B0F06'],
    ['#2DD4BF', '#2DD4BF', '#1B0F06'],
    ['#FF6B8A', '#FF6B8A', '#1B0F06'],
    ['#9B82FF', '#9B82FF', '#1B0F06'],
    ['#0000ff', '#0000ff', '#FFFFFF'],
    // A hand-edited file cannot break the colours: anything but #RRGGBB is the default accent.
    ['red', '#FF8A3D', '#1B0F06'],
    ['#00F', '#FF8A3D', '#1B0F06'],
    ['#000000;color:red', '#FF8A3D', '#1B0F06'],
  ];
  for (const [renk, vurgu, ustu] of tablo) {
    arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, vurgu: '#123456' } }));
    await s.waitForFunction(() => document.documentElement.style.getPropertyValue('--vurgu') === '#123456');
    arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, vurgu: renk } }));
    await s.waitForFunction((v) => document.documentElement.style.getPropertyValue('--vurgu') === v, vurgu);
    assert.equal(await s.evaluate(() => document.documentElement.style.getPropertyValue('--vurgu-ustu')), ustu, renk);
  }
  await temizOlmali(s);
  await s.kapat();
});

test('anlık görüntüdeki metin işaretleme olarak değil metin olarak yazılır', async () => {
  const kotu = '<img src=x onerror="window.__calisti=1"><b>0.1.0</b>';
  arka.komut('durum', { deger: durumOrnegi({ surum: kotu }) });
  const s = await ac('ayarlar');
  await s.waitForSelector('.marka');
  assert.equal(await s.textContent('.marka span'), `Ravez Oduvavi ${kotu}`);
  assert.equal(await s.$$eval('.marka img, .marka span b b', (l) => l.length), 0);
  assert.equal(await s.evaluate(() => window.__calisti ?? null), null);
  await temizOlmali(s);
  await s.kapat();
});

test('bağlı bir cihaz varken işaretin ekranı dolar', async () => {
  const s = await ac('ayarlar');
  await s.waitForSelector('.marka svg');
  const dolgu = () => s.$eval('.marka svg rect', (r) => getComputedStyle(r).fill);
  assert.equal(await dolgu(), 'none');
  arka.durumYay(durumOrnegi({ cihazlar: [cihazBilgisi(1)], baglilar: [bagliCihaz(1)] }));
  await s.waitForFunction(() => getComputedStyle(document.querySelector('.marka svg rect')).fill !== 'none');
  assert.equal(await dolgu(), 'rgb(255, 138, 61)');
  await temizOlmali(s);
  await s.kapat();
});

test('Windows’ta sürükleme şeritleri kısalır', async () => {
  const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0';
  const tablo = [
    ['ayarlar', '.kenar-ust', 52, 14],
    ['cihaz-ekle', '.ce-ust', 38, 8],
    ['yenilikler', '.ce-ust', 38, 8],
  ];
  for (const [etiket, secici, diger, windows] of tablo) {
    for (const [ua, yukseklik] of [[undefined, diger], [WINDOWS, windows]]) {
      const s = await ac(etiket, { kullaniciAjani: ua });
      await s.waitForSelector(secici);
      assert.equal(await s.getAttribute('html', 'data-os'), ua ? 'windows' : null);
      assert.equal(await s.$eval(secici, (e) => e.getBoundingClientRect().height), yukseklik, `${etiket} ${ua ?? ''}`);
      await temizOlmali(s);
      await s.kapat();
    }
  }
});

test('tepsi panelinin penceresi saydamdır', async () => {
  const s = await ac('menu');
  await s.waitForSelector('.mn');
  const zeminler = await s.evaluate(() => [document.documentElement, document.body].map((e) => getComputedStyle(e).backgroundColor));
  assert.deepEqual(zeminler, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
  assert.equal(await s.$eval('.mn', (e) => e.getBoundingClientRect().width), 380);
  await temizOlmali(s);
  await s.kapat();
});

test('her pencerenin boş çerçevesi iki temada ve iki ölçekte görüntülenir', async () => {
  arka.komut('durum', { deger: durumOrnegi({ cihazlar: [cihazBilgisi(1)], baglilar: [bagliCihaz(1)] }) });
  for (const etiket of ['ayarlar', 'cihaz-ekle', 'menu', 'yenilikler'])
    for (const renkDuzeni of ['dark', 'light'])
      for (const olcek of [1, 1.5]) {
        const s = await ac(etiket, { renkDuzeni, olcek });
        await s.waitForSelector('#root > *');
        await s.evaluate(() => document.fonts.ready);
        const yol = await ciktiYolu(`${etiket}-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}-${olcek}x.png`);
        await s.screenshot({ path: yol, omitBackground: etiket === 'menu' });
        assert.ok((await stat(yol)).size > 0, yol);
        await temizOlmali(s);
        await s.kapat();
      }
});

test('sayfalar belirlenimli açılır: Türkçe, sabit saat dilimi, sahte saat, azaltılmış hareket, ölçek', async () => {
  const tablo = [
    // zone, offset in March (after the US change), offset in January
    [SAAT_DILIMI, -180, -180],
    [YAZ_SAATLI_DILIM, 240, 300],
  ];
  for (const [saatDilimi, mart, ocak] of tablo) {
    const s = await ac('ayarlar', { saatDilimi, olcek: 1.5 });
    await s.waitForSelector('.pencere');
    const o = await s.evaluate(() => ({
      dil: navigator.language,
      dilim: Intl.DateTimeFormat().resolvedOptions().timeZone,
      simdi: Date.now(),
      mart: new Date().getTimezoneOffset(),
      ocak: new Date(Date.UTC(2026, 0, 10)).getTimezoneOffset(),
      hareket: matchMedia('(prefers-reduced-motion: reduce)').matches,
      olcek: devicePixelRatio,
      boyut: [innerWidth, innerHeight],
    }));
    assert.ok(o.simdi >= SABIT_AN && o.simdi < SABIT_AN + 60_000, String(o.simdi));
    assert.deepEqual({ ...o, simdi: 0 }, { dil: 'tr-TR', dilim: saatDilimi, simdi: 0, mart, ocak, hareket: true, olcek: 1.5, boyut: [920, 640] });
    await temizOlmali(s);
    await s.kapat();
  }
});
