// The shared controls in Chromium, on the controls' test page against the fake back end in its
// applying mode: each control shows the stored value and changes only when the status comes back.
import { after, afterEach, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { anahtar, cihazBilgisi, durumOrnegi, uygulamaAyari } from './destek/durum_ornegi.mjs';
import { denemeSayfasiDerle } from './destek/deneme_sayfasi.mjs';
import { kopruBaslat } from './destek/kopru.mjs';
import { sahteArkaBaslat } from './destek/sahte_arka.mjs';
import { tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

let kopru;
let tarayici;
let betik;
let arka;
let s;

before(async () => {
  betik = await denemeSayfasiDerle();
  kopru = await kopruBaslat();
  tarayici = await tarayiciAc();
});
after(async () => {
  await tarayici?.kapat();
  await kopru?.kapat();
});
beforeEach(async () => {
  arka = await sahteArkaBaslat({
    kopru,
    betik,
    uygula: true,
    durum: durumOrnegi({ cihazlar: [cihazBilgisi(1)], uygulama: uygulamaAyari({ ad: 'Ofis' }) }),
  });
  const p = await arka.pencere('deneme');
  s = await tarayici.sayfa(p.adres, { etiket: 'ayarlar' });
  await s.waitForSelector('.grup');
  // A status pushed before the page listens would never arrive.
  await arka.bekle(() => arka.dinliyorMu('deneme', 'durum'));
});
afterEach(async () => {
  await temizOlmali(s);
  await s.kapat();
  await arka.kapat();
});

const yazilanlar = (komut) => arka.cagrilar({ komut }).map((c) => c.args);
const ANAHTAR = 'button[aria-label="Ağda görünür"]';
const durumu = (secici) => s.getAttribute(secici, 'aria-checked');

test('grup ve satırlar: başlık, kutu, not; etiket, rozet, açıklama, soluk', async () => {
  const grup = await s.$eval('section.grup', (g) => ({
    baslik: g.querySelector(':scope > h2').textContent,
    satirlar: g.querySelectorAll(':scope > .grup-kutu > .satir').length,
    not: g.querySelector(':scope > p.grup-not')?.textContent,
  }));
  assert.deepEqual(grup, { baslik: 'Genel', satirlar: 6, not: 'Grubun notu' });
  // A group without a note has no note element.
  assert.equal(await s.$$eval('section.grup', (l) => l[1].querySelector('.grup-not')), null);
  const satirlar = await s.$$eval('.grup-kutu > .satir', (l) =>
    l.map((r) => ({
      sinif: r.className,
      etiket: r.querySelector('.metin > .etiket').innerHTML,
      aciklama: r.querySelector('.metin > .aciklama')?.innerHTML ?? null,
      ayrac: getComputedStyle(r).borderTopWidth,
    })),
  );
  assert.deepEqual(satirlar[0], {
    sinif: 'satir',
    etiket: 'Ağda görünür<span class="rozet iyi">Açık</span>',
    aciklama: 'Ağdaki cihazlar bu bilgisayarı görür.',
    ayrac: '0px',
  });
  assert.deepEqual(satirlar[2], { sinif: 'satir soluk', etiket: 'Kapalı<span class="rozet">Yakında</span>', aciklama: null, ayrac: '1px' });
  // An empty description leaves no element; one with computed parts keeps them.
  assert.equal(satirlar[3].aciklama, null);
  assert.equal(satirlar[5].aciklama, 'Bir <b>kalın</b> parça');
  assert.equal(await s.$$eval('.grup-kutu > .satir', (l) => l[5].children.length), 1);
});

test('anahtar yalnız kayıtlı değer geri gelince döner; basış bütün kaydı yazar', async () => {
  const birak = arka.beklet('uygulama_yaz');
  assert.equal(await durumu(ANAHTAR), 'true');
  await s.click(ANAHTAR);
  await arka.bekle(() => yazilanlar('uygulama_yaz').length === 1);
  assert.equal(await durumu(ANAHTAR), 'true');
  assert.deepEqual(yazilanlar('uygulama_yaz')[0], { ayar: uygulamaAyari({ ad: 'Ofis', ag_gorunur: false }) });
  birak();
  await s.waitForFunction((a) => document.querySelector(a).getAttribute('aria-checked') === 'false', ANAHTAR);
  // The keyboard activates it as a button: Space and Enter each ask once.
  await s.focus(ANAHTAR);
  await s.keyboard.press('Space');
  await s.keyboard.press('Enter');
  await arka.bekle(() => yazilanlar('uygulama_yaz').length === 3);
  assert.equal(yazilanlar('uygulama_yaz')[1].ayar.ag_gorunur, true);
});

test('başarısız yazmada anahtar kayıtlı değerde kalır; hata metni olduğu gibi gelir', async () => {
  arka.komut('uygulama_yaz', { hata: 'uygulama.json yazılamadı: disk dolu' });
  await s.click(ANAHTAR);
  await s.waitForSelector('.hatalar li');
  assert.equal(await s.textContent('.hatalar li'), 'uygulama.json yazılamadı: disk dolu');
  assert.equal(await durumu(ANAHTAR), 'true');
});

test('sahibi dinlemeyen anahtar ve kapalı denetimler değişmez', async () => {
  await s.click('button[aria-label="Sahipsiz anahtar"]');
  assert.equal(await durumu('button[aria-label="Sahipsiz anahtar"]'), 'false');
  const kapali = 'button[aria-label="Kapalı anahtar"]';
  assert.equal(await s.$eval(kapali, (b) => b.disabled), true);
  assert.equal(await s.$eval(kapali, (b) => getComputedStyle(b).opacity), '0.45');
  await s.click(kapali, { force: true });
  assert.equal(await s.$eval('select[aria-label="Kapalı seçim"]', (e) => e.disabled), true);
  await s.waitForTimeout(100);
  assert.equal(await s.textContent('.sahipsiz'), '0');
  assert.deepEqual(arka.cagrilar().filter((c) => c.komut !== 'durum'), []);
});

test('seçim: seçenekler sırasıyla; seçilen değer durum gelene kadar görünmez', async () => {
  const SECIM = 'select[aria-label="Kalite"]';
  const secenekler = await s.$$eval(`${SECIM} option`, (l) => l.map((o) => [o.value, o.textContent]));
  assert.deepEqual(secenekler, [
    ['EnIyi', 'En iyi'],
    ['Dengeli', 'Dengeli'],
    ['PilTasarrufu', 'Pil tasarrufu'],
  ]);
  assert.deepEqual(
    await s.$eval(`${SECIM} + .ok`, (o) => [o.getAttribute('aria-hidden'), o.querySelector('svg path').getAttribute('d')]),
    ['true', 'M1.5 4L4 1.5 6.5 4M1.5 7L4 9.5 6.5 7'],
  );
  const birak = arka.beklet('ayar_yaz');
  await s.selectOption(SECIM, 'Dengeli');
  assert.equal(await s.inputValue(SECIM), 'EnIyi');
  await arka.bekle(() => yazilanlar('ayar_yaz').length === 1);
  assert.deepEqual(yazilanlar('ayar_yaz')[0], { acik: anahtar(1), ayar: { ...cihazBilgisi(1).ayar, kalite: 'Dengeli' } });
  assert.equal(await s.inputValue(SECIM), 'EnIyi');
  birak();
  await s.waitForFunction((a) => document.querySelector(a).value === 'Dengeli', SECIM);
  arka.komut('ayar_yaz', { hata: 'cihaz tanınmıyor' });
  await s.selectOption(SECIM, 'PilTasarrufu');
  await s.waitForSelector('.hatalar li');
  assert.equal(await s.inputValue(SECIM), 'Dengeli');
});

const AD = 'input[aria-label="Bu bilgisayarın adı"]';

test('ad alanı: noktalı virgül girmez; Enter kırpılmış adı yazar ve odak alanda kalır; kayıtlı değer gelince alan onu gösterir', async () => {
  assert.deepEqual(
    await s.$eval(AD, (e) => [e.value, e.placeholder, e.maxLength, e.spellcheck, e.className]),
    ['Ofis', 'MASAUSTU-1', 64, false, 'ad-alani'],
  );
  await s.click(AD);
  await s.press(AD, 'End');
  await s.keyboard.type(';Bilgi;sayar;');
  assert.equal(await s.inputValue(AD), 'OfisBilgisayar');
  // Pasted text loses its semicolons too, and the caret stays after the pasted part.
  await s.press(AD, 'Home');
  await s.keyboard.insertText('Ana;;');
  assert.equal(await s.inputValue(AD), 'AnaOfisBilgisayar');
  assert.equal(await s.$eval(AD, (e) => e.selectionStart), 3);
  await s.press(AD, 'Enter');
  await arka.bekle(() => yazilanlar('uygulama_yaz').length === 1);
  assert.equal(yazilanlar('uygulama_yaz')[0].ayar.ad, 'AnaOfisBilgisayar');
  // Enter saves where the field is: the focus stays in it.
  assert.equal(await s.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Bu bilgisayarın adı');
  // The host stores the name; another name arriving replaces the field's text.
  arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, ad: 'Ev' } }));
  await s.waitForFunction((a) => document.querySelector(a).value === 'Ev', AD);
});

test('ad alanı: yalnız kenarlara boşluk eklemek bir şey yazmaz ve boşluklar görünür kalır', async () => {
  await s.click(AD);
  await s.press(AD, 'Home');
  await s.keyboard.type('  ');
  await s.press(AD, 'End');
  await s.keyboard.type('  ');
  await s.click('h2');
  await s.waitForTimeout(100);
  assert.deepEqual(yazilanlar('uygulama_yaz'), []);
  assert.equal(await s.inputValue(AD), '  Ofis  ');
});

test('ad alanı: boşaltıp Enter boş adı yazar; dönen boş ad yer tutucuyu gösterir', async () => {
  await s.fill(AD, '   ');
  await s.press(AD, 'Enter');
  await arka.bekle(() => yazilanlar('uygulama_yaz').length === 1);
  assert.equal(yazilanlar('uygulama_yaz')[0].ayar.ad, '');
  await s.waitForFunction((a) => document.querySelector(a).value === '', AD);
  assert.equal(await s.$eval(AD, (e) => e.matches(':placeholder-shown')), true);
});

test('ad alanı: Escape kayıtlı adı geri getirir, alandan çıkar ve bir şey yazmaz', async () => {
  await s.click(AD);
  await s.keyboard.type('Yeni');
  assert.equal(await s.inputValue(AD), 'OfisYeni');
  await s.press(AD, 'Escape');
  assert.equal(await s.inputValue(AD), 'Ofis');
  await s.waitForFunction(() => document.activeElement.tagName === 'BODY');
  await s.waitForTimeout(100);
  assert.deepEqual(yazilanlar('uygulama_yaz'), []);
});

test('ad alanı: başarısız yazmada yazılan metin kalır, kayıtlı değer değişince gider', async () => {
  arka.komut('uygulama_yaz', { hata: 'uygulama.json yazılamadı' });
  await s.fill(AD, 'Salon');
  await s.press(AD, 'Enter');
  await s.waitForSelector('.hatalar li');
  assert.equal(await s.inputValue(AD), 'Salon');
  // Unsaved typing is dropped when another stored name arrives.
  await s.fill(AD, 'Yarım');
  arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, ad: 'Mutfak' } }));
  await s.waitForFunction((a) => document.querySelector(a).value === 'Mutfak', AD);
});

test('ad alanı en çok uzunluğu kadar karakter alır (64; verilirse 40)', async () => {
  await s.fill(AD, '');
  await s.click(AD);
  await s.keyboard.type('x'.repeat(65));
  assert.equal((await s.inputValue(AD)).length, 64);
  const AG = 'input[aria-label="Ağın adı"]';
  assert.deepEqual(await s.$eval(AG, (e) => [e.maxLength, e.placeholder]), [40, 'Ağ']);
  await s.click(AG);
  await s.keyboard.type('y'.repeat(41));
  assert.equal((await s.inputValue(AG)).length, 40);
  await s.press(AG, 'Enter');
  await arka.bekle(() => yazilanlar('ag_adi').length === 1);
  assert.deepEqual(yazilanlar('ag_adi')[0], { ad: 'y'.repeat(40) });
});

test('karolar: boyuta göre çizim, renk ve köşe; bölüm karoları', async () => {
  const karolar = await s.$$eval('.karolar > .karo', (l) =>
    l.map((k) => {
      const svg = k.querySelector('svg');
      const st = getComputedStyle(k);
      return {
        boy: k.getBoundingClientRect().width,
        kose: st.borderTopLeftRadius,
        renk: st.backgroundColor,
        gizli: k.getAttribute('aria-hidden'),
        glif: Number(svg.getAttribute('width')),
        cizgi: Number(svg.getAttribute('stroke-width')),
        cizim: svg.querySelector('rect')?.getAttribute('width') ?? null,
      };
    }),
  );
  const tur = (i) => ['Windows', 'Android', 'Mac', 'Ios', 'Harmony', 'Diger'][i % 6];
  const RENK = {
    Windows: 'rgb(47, 111, 228)',
    Android: 'rgb(31, 157, 85)',
    Mac: 'rgb(107, 115, 147)',
    Ios: 'rgb(94, 92, 230)',
    Harmony: 'rgb(215, 38, 61)',
    Diger: 'rgb(107, 115, 147)',
  };
  const BANT = { 20: [13, 2.4, '5px'], 30: [13, 2.4, '5px'], 42: [24, 1.9, '10px'], 44: [24, 1.9, '10px'], 80: [42, 1.7, '24px'] };
  const boylar = [20, 30, 42, 44, 80];
  for (let i = 0; i < 30; i++) {
    const boy = boylar[Math.floor(i / 6)];
    const [glif, cizgi, kose] = BANT[boy];
    const tablet = ['Android', 'Ios', 'Harmony'].includes(tur(i));
    assert.deepEqual(karolar[i], { boy, kose, renk: RENK[tur(i)], gizli: 'true', glif, cizgi, cizim: tablet ? '19' : '18' }, `${boy} ${tur(i)}`);
  }
  assert.deepEqual(
    karolar.slice(30).map((k) => [k.boy, k.kose, k.renk, k.glif, k.cizgi]),
    [
      [20, '5px', 'rgb(142, 91, 217)', 13, 2.4],
      [20, '5px', 'rgb(107, 115, 147)', 13, 2.4],
    ],
  );
});

test('ürün işareti: dalgasız 68, dalgalı 92 birim; ekran bağlıyken dolu', async () => {
  const isaretler = await s.$$eval('.isaretler > svg', (l) =>
    l.map((e) => ({
      kutu: e.getAttribute('viewBox'),
      en: e.getBoundingClientRect().width,
      boy: e.getBoundingClientRect().height,
      dalgalar: e.querySelectorAll('g.dalgalar > path').length,
      dolgu: getComputedStyle(e.querySelector('rect')).fill,
      cizgi: getComputedStyle(e.querySelector('rect')).stroke,
    })),
  );
  assert.deepEqual(isaretler, [
    { kutu: '1 11 68 36', en: 68, boy: 36, dalgalar: 0, dolgu: 'none', cizgi: 'rgb(255, 138, 61)' },
    { kutu: '1 11 92 36', en: 92, boy: 36, dalgalar: 3, dolgu: 'none', cizgi: 'rgb(255, 138, 61)' },
  ]);
  arka.durumYay((d) => ({ ...d, baglilar: [{ ...d.cihazlar[0], genislik: 1, yukseklik: 1 }], bagli: d.cihazlar[0] }));
  await s.waitForFunction(() => getComputedStyle(document.querySelectorAll('.isaretler rect')[1]).fill !== 'none');
  assert.equal(await s.$$eval('.isaretler rect', (l) => getComputedStyle(l[1]).fill), 'rgb(255, 138, 61)');
});
