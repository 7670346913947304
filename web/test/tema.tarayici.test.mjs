// The style sheet in Chromium: the theme's twenty colours in both schemes, placeholders, and what
// reduced motion leaves moving.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { denemeSayfasiDerle } from './destek/deneme_sayfasi.mjs';
import { kopruBaslat } from './destek/kopru.mjs';
import { sahteArkaBaslat } from './destek/sahte_arka.mjs';
import { ciktiYolu, tarayiciAc, temizOlmali } from './destek/tarayici.mjs';
import { bagliCihaz, cihazBilgisi, durumOrnegi } from './destek/durum_ornegi.mjs';

let kopru;
let tarayici;
let arka;

before(async () => {
  kopru = await kopruBaslat();
  tarayici = await tarayiciAc();
  arka = await sahteArkaBaslat({ kopru, betik: await denemeSayfasiDerle() });
});
after(async () => {
  await arka?.kapat();
  await tarayici?.kapat();
  await kopru?.kapat();
});

async function ac(secenek) {
  const p = await arka.pencere('deneme');
  const s = await tarayici.sayfa(p.adres, { etiket: 'ayarlar', ...secenek });
  await s.waitForSelector('.grup');
  return s;
}

const TEMA = {
  '--zemin': ['#1f2233', '#f5f5f7'],
  '--kenar-zemin': ['#171a29', '#e8e8ed'],
  '--kenar-cizgi': ['#0e101a', '#d6d6dd'],
  '--kart': ['#262a3d', '#fff'],
  '--kart-kenar': ['#2f3550', '#e1e1e8'],
  '--ayrac': ['#333956', '#ebebf0'],
  '--cizgi': ['#2b3046', '#dcdce3'],
  '--yazi': ['#edeef3', '#1d1d24'],
  '--yazi-2': ['#c9cedd', '#3c3f4c'],
  '--yazi-3': ['#a4aabd', '#6e7180'],
  '--dugme': ['#3a4060', '#e4e5ec'],
  '--dugme-ust': ['#454c70', '#d8d9e2'],
  '--ray': ['#4a5174', '#d3d4dc'],
  '--arama': ['#262a3d', '#dcdce3'],
  '--tehlike': ['#ff9a90', '#d93a2e'],
  '--yesil': ['#3ddc97', '#1fa971'],
  '--soluk-nokta': ['#6b7393', '#a5a8b5'],
  '--golge': ['0 1px 2px #00000059', '0 1px 2px #0003'],
  '--vurgu': ['#ff8a3d', '#ff8a3d'],
  '--vurgu-ustu': ['#1b0f06', '#1b0f06'],
};

test('tema: koyu ve açık renkler; vurgu çifti iki düzende de aynı başlar', async () => {
  // No status yet: the accent pair is the style sheet's own.
  arka.komut('durum', { gecikme: 60_000 });
  for (const [i, renkDuzeni] of ['dark', 'light'].entries()) {
    const p = await arka.pencere('deneme');
    const s = await tarayici.sayfa(p.adres, { etiket: 'ayarlar', renkDuzeni });
    await s.waitForFunction(() => getComputedStyle(document.body).fontSize === '13px');
    const degerler = await s.evaluate(
      (adlar) => Object.fromEntries(adlar.map((a) => [a, getComputedStyle(document.documentElement).getPropertyValue(a).trim()])),
      Object.keys(TEMA),
    );
    assert.deepEqual(degerler, Object.fromEntries(Object.entries(TEMA).map(([a, d]) => [a, d[i]])), renkDuzeni);
    assert.equal(await s.evaluate(() => getComputedStyle(document.documentElement).colorScheme), renkDuzeni);
    const govde = await s.evaluate(() => {
      const st = getComputedStyle(document.body);
      return [st.backgroundColor, st.lineHeight, st.userSelect, st.overflow, st.cursor];
    });
    assert.deepEqual(govde, [renkDuzeni === 'dark' ? 'rgb(31, 34, 51)' : 'rgb(245, 245, 247)', '17.55px', 'none', 'hidden', 'default']);
    await temizOlmali(s);
    await s.kapat();
  }
  arka.varsayilan('durum');
});

test('boş girişler yer tutucuyu --yazi-3 renginde gösterir; ad girişleri seçilebilir', async () => {
  for (const renkDuzeni of ['dark', 'light']) {
    const s = await ac({ renkDuzeni });
    const sonuc = await s.evaluate(() => {
      const deneme = document.createElement('span');
      deneme.style.setProperty('color', 'var(--yazi-3)');
      document.body.append(deneme);
      const yazi3 = getComputedStyle(deneme).color;
      deneme.remove();
      const girisler = ['.arama input', '.ce-ad input', '.ad-alani'].map((a) => document.querySelector(a));
      girisler[2].value = '';
      return {
        yazi3,
        renkler: girisler.map((g) => getComputedStyle(g, '::placeholder').color),
        secim: girisler.map((g) => getComputedStyle(g).userSelect),
      };
    });
    assert.deepEqual(sonuc.renkler, [sonuc.yazi3, sonuc.yazi3, sonuc.yazi3], renkDuzeni);
    assert.deepEqual(sonuc.secim, ['none', 'text', 'text']);
    await temizOlmali(s);
    await s.kapat();
  }
});

test('azaltılmış harekette geri sayım dolu kalır, haneler ve onay işareti hareketsiz görünür; hikâye dolmaya devam eder', async () => {
  const oku = (s) =>
    s.evaluate(() => {
      const st = (a, sozde) => getComputedStyle(document.querySelector(a), sozde);
      return {
        sure: [st('.ce-sure > span').animationName, st('.ce-sure > span').transform],
        hane: [st('.hane').animationName, st('.hane').opacity],
        isaret: st('.ce-daire path').strokeDashoffset,
        hikaye: st('.yh-cubuklar > .simdi', '::after').animationName,
        dalgalar: st('.isaretler g.dalgalar path').animationName,
      };
    });
  const az = await ac({ hareket: 'reduce' });
  assert.deepEqual(await oku(az), {
    sure: ['none', 'none'],
    hane: ['none', '1'],
    isaret: '0px',
    hikaye: 'yh-ilerle',
    dalgalar: 'none',
  });
  await temizOlmali(az);
  await az.kapat();
  const tam = await ac({ hareket: 'no-preference' });
  const t = await oku(tam);
  assert.deepEqual([t.sure[0], t.hane[0], t.hikaye, t.dalgalar], ['ce-sure', 'ce-hane', 'yh-ilerle', 'dalga']);
  await temizOlmali(tam);
  await tam.kapat();
});

test('klavye odağı vurgu renginde iki piksellik çerçeve çizer', async () => {
  const s = await ac({});
  await s.focus('button[aria-label="Ağda görünür"]');
  await s.keyboard.press('Shift+Tab');
  await s.keyboard.press('Tab');
  const cerceve = await s.$eval('button[aria-label="Ağda görünür"]', (b) => {
    const st = getComputedStyle(b);
    return [st.outlineStyle, st.outlineWidth, st.outlineColor, st.outlineOffset];
  });
  assert.deepEqual(cerceve, ['solid', '2px', 'rgb(255, 138, 61)', '1px']);
  await temizOlmali(s);
  await s.kapat();
});

test('denetimler iki temada görüntülenir', async () => {
  arka.komut('durum', { deger: durumOrnegi({ cihazlar: [cihazBilgisi(1)], baglilar: [bagliCihaz(1)] }) });
  for (const renkDuzeni of ['dark', 'light']) {
    const s = await ac({ renkDuzeni, boyut: { width: 920, height: 1000 } });
    await s.evaluate(() => document.fonts.ready);
    await s.screenshot({ path: await ciktiYolu(`denetimler-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`) });
    await temizOlmali(s);
    await s.kapat();
  }
  arka.varsayilan('durum');
});
