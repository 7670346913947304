// The settings window in Chromium against the fake back end: the sidebar, the search and the
// selection, each page's rows by the snapshot, every control's command with the whole record, a
// failed write that leaves the control alone, the forget confirmation, the arrangement editor by
// pointer and keys, and screenshots of every page in both themes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AN,
  bagliCihaz,
  cihazAyari,
  cihazBilgisi,
  durumOrnegi,
  guncellemeDurumu,
  uygulamaAyari,
} from './destek/durum_ornegi.mjs';
import { ekranDuzeni, saatleBekle } from './destek/duzen.mjs';
import { karsitlik, rgb } from './destek/renk.mjs';
import { ciktiYolu, temizOlmali } from './destek/tarayici.mjs';
import { vurguRenkleri } from '../src/mantik/vurgu.js';

const duzen = ekranDuzeni();
let arka;

const IPAD = cihazBilgisi(1, { ad: 'iPad', tur: 'Ios', panel: [2732, 2048, 120, 264], son: [2732, 2048, 120] });
const PC = cihazBilgisi(2, { ad: 'Ofis PC', tur: 'Windows', panel: null, son: [1920, 1080, 60] });
const MAC = cihazBilgisi(3, { ad: 'MacBook', tur: 'Mac', panel: null, son: null });
const ISTANBUL = cihazBilgisi(4, { ad: 'Işıl’ın Tableti', tur: 'Android', panel: [2560, 1600, 120, 276] });

async function ac(durum, secenek = {}) {
  const s = await duzen.ac('ayarlar', { durum, ...secenek });
  arka = duzen.arka();
  await s.waitForSelector('.pencere .icerik-govde');
  await arka.bekle(() => arka.dinliyorMu('ayarlar', 'durum'));
  return s;
}

// The row whose label is exactly `etiket` (its badge aside).
const satir = (s, etiket) =>
  s.locator('.satir').filter({ has: s.locator('.etiket', { hasText: new RegExp(`^${etiket.replace(/[()+.?]/g, '\\$&')}`) }) });
const basliklar = (s) => s.locator('.icerik-govde .grup > h2').allTextContents();
const kenarAdlari = (s) => s.locator('.kenar .kenar-oge .ad').allTextContents();
const sec = (s, ad) => s.locator('.kenar-oge', { has: s.locator('.ad', { hasText: ad }) }).click();
const sonCagri = (komut) => arka.cagrilar({ komut }).at(-1);
const cagriBekle = async (komut, adet) => {
  await arka.bekle(() => arka.cagrilar({ komut }).length >= adet);
  return sonCagri(komut);
};

test('seçim: cihazsız ilk durum Genel’i seçer; cihazlıda ilki; unutulan cihazın yerine sıradaki, bölüm seçiliyken yeni cihaz seçimi değiştirmez', async () => {
  const s = await ac(durumOrnegi());
  assert.equal(await s.textContent('.icerik-ust h1'), 'Genel');
  assert.equal(await s.textContent('.kenar-bos'), 'Henüz cihaz yok. Eklemek için + düğmesine basın.');
  assert.equal(await s.getAttribute('.kenar-oge:has-text("Genel")', 'aria-current'), 'page');

  arka.durumYay((d) => ({ ...d, cihazlar: [IPAD] }));
  await s.waitForSelector('.kenar-oge:has-text("iPad")');
  assert.equal(await s.textContent('.icerik-ust h1'), 'Genel');

  await sec(s, 'iPad');
  assert.equal(await s.textContent('.icerik-ust h1'), 'iPad');
  arka.durumYay((d) => ({ ...d, cihazlar: [IPAD, PC] }));
  await s.waitForSelector('.kenar-oge:has-text("Ofis PC")');
  await s.getByRole('button', { name: 'Unut…' }).click();
  await s.getByRole('button', { name: 'Unut', exact: true }).click();
  assert.deepEqual((await cagriBekle('unut', 1)).args, { acik: IPAD.acik });
  await s.waitForFunction(() => document.querySelector('.icerik-ust h1').textContent === 'Ofis PC');
  assert.equal(await s.getAttribute('.kenar-oge:has-text("Ofis PC")', 'aria-current'), 'page');
  await s.getByRole('button', { name: 'Unut…' }).click();
  await s.getByRole('button', { name: 'Unut', exact: true }).click();
  await s.waitForFunction(() => document.querySelector('.icerik-ust h1').textContent === 'Genel');
  await temizOlmali(s);
  await s.kapat();
});

test('seçim: ilk çizimin etkileri çalışmadan yapılan tıklama seçili kalır', async () => {
  const s = await duzen.ac('ayarlar', { durum: durumOrnegi({ cihazlar: [IPAD] }), durgun: true });
  arka = duzen.arka();
  await saatleBekle(s, () => s.$('.kenar-oge'));
  await sec(s, 'Görünüm');
  await s.clock.runFor(200);
  assert.equal(await s.textContent('.icerik-ust h1'), 'Görünüm');
  await temizOlmali(s);
  await s.kapat();
});

test('seçim: ilk çizimin etkileri çalışmadan gelen cihaz gösterilen Genel’in yerini almaz', async () => {
  const s = await duzen.ac('ayarlar', { durum: durumOrnegi(), durgun: true });
  arka = duzen.arka();
  // One frame: the status hook starts. From here on the clock stands, so no effect runs by itself.
  await s.clock.runFor(20);
  await arka.bekle(() => arka.dinliyorMu('ayarlar', 'durum'));
  await arka.bekle(() => s.$('.kenar-bos'));
  assert.equal(await s.textContent('.icerik-ust h1'), 'Genel');
  arka.durumYay((d) => ({ ...d, cihazlar: [IPAD] }));
  await arka.bekle(() => s.$('.kenar-oge:has-text("iPad")'));
  assert.equal(await s.textContent('.icerik-ust h1'), 'Genel');
  await temizOlmali(s);
  await s.kapat();
});

test('arama: Türkçe küçük harf kuralı; bölümler hep görünür; seçili cihaz süzülse de sayfası açık kalır', async () => {
  const ipad = cihazBilgisi(5, { ad: 'iPad', tur: 'Ios' });
  const s = await ac(durumOrnegi({ cihazlar: [ipad, ISTANBUL, PC] }));
  assert.equal(await s.textContent('.icerik-ust h1'), 'iPad');
  const ara = s.getByRole('searchbox', { name: 'Cihazlarda ara' });
  for (const [metin, beklenen] of [
    ['ışıl', ['Işıl’ın Tableti', 'Görünüm', 'Genel']],
    ['işil', ['Görünüm', 'Genel']],
    ['I', ['Işıl’ın Tableti', 'Görünüm', 'Genel']],
    ['IPAD', ['Görünüm', 'Genel']],
    ['İPAD', ['iPad', 'Görünüm', 'Genel']],
    ['  pc ', ['Ofis PC', 'Görünüm', 'Genel']],
    ['   ', ['iPad', 'Işıl’ın Tableti', 'Ofis PC', 'Görünüm', 'Genel']],
  ]) {
    await ara.fill(metin);
    assert.deepEqual(await kenarAdlari(s), beklenen, metin);
  }
  await ara.fill('yok böyle');
  assert.equal(await s.textContent('.kenar-bos'), 'Eşleşen cihaz yok.');
  // The filter never changes the selection: iPad's page stays, no entry is current.
  assert.equal(await s.textContent('.icerik-ust h1'), 'iPad');
  assert.equal(await s.locator('.kenar-oge[aria-current="page"]').count(), 0);
  await temizOlmali(s);
  await s.kapat();
});

test('kenar çubuğu: bağlı nokta, işaretin ekranı, artı düğmesi ve iki uyarı sırayla', async () => {
  const s = await ac(
    durumOrnegi({
      cihazlar: [IPAD, PC],
      baglilar: [bagliCihaz(1, { ad: 'iPad' })],
      hata: 'UDP 7180 açılamadı',
      ipad_kablo: { takili: true, apple: false },
    }),
  );
  assert.equal(await s.locator('.kenar-oge:has-text("iPad") .nokta.yesil[aria-label="Bağlı"]').count(), 1);
  assert.equal(await s.locator('.kenar-oge:has-text("Ofis PC") .nokta').count(), 0);
  assert.equal(await s.$eval('.marka rect', (r) => getComputedStyle(r).fill), 'rgb(255, 138, 61)');
  assert.deepEqual(await s.locator('.uyari > span').allTextContents(), [
    'Ravez Oduvavi başlatılamadı: UDP 7180 açılamadı',
    'iPad kabloyla takılı, ama kabloyla bağlanmak için Apple’ın ücretsiz Apple Devices uygulaması gerekli. Kurulana kadar iPad ağdan bağlanır.',
  ]);
  await s.locator('.uyari').getByRole('button', { name: 'Microsoft Store’da Aç…' }).click();
  assert.deepEqual((await cagriBekle('ac', 1)).args, { hedef: 'apple-devices' });
  await s.getByRole('button', { name: 'Cihaz Ekle' }).click();
  assert.deepEqual((await cagriBekle('pencere', 1)).args, { ad: 'cihaz-ekle' });

  // The session ends and the iPad gets its app: the dot, the filled screen and the banner go.
  arka.durumYay((d) => ({ ...d, baglilar: [], bagli: null, hata: null, ipad_kablo: { takili: true, apple: true } }));
  await s.waitForFunction(() => document.querySelectorAll('.uyari').length === 0);
  assert.equal(await s.locator('.kenar-oge .nokta').count(), 0);
  assert.equal(await s.$eval('.marka rect', (r) => getComputedStyle(r).fill), 'none');
  await temizOlmali(s);
  await s.kapat();
});

// The colours met going out from the focused element's edge, 0.5 px at a time, from its computed
// outline and box shadow: 'oge' (its own background), 'golge' (a shadow ring, no offset or blur),
// 'cizgi' (the outline) and 'kenar' (what lies around it, where neither draws).
function halkaKatmanlari(st) {
  const cizgi = { ad: 'cizgi', renk: st.outlineColor };
  const [bas, son] = [parseFloat(st.outlineOffset), parseFloat(st.outlineOffset) + parseFloat(st.outlineWidth)];
  const g = st.boxShadow.match(/^(rgba?\([^)]*\)) 0px 0px 0px (\d+(?:\.\d+)?)px$/);
  const golge = g ? { ad: 'golge', renk: g[1], genislik: parseFloat(g[2]) } : null;
  const katmanlar = [{ ad: 'oge' }];
  for (let d = 0.25; d < Math.max(son, golge?.genislik ?? 0) + 1; d += 0.5) {
    let k = { ad: 'kenar' };
    if (st.outlineStyle !== 'none' && d >= bas && d < son) k = cizgi;
    else if (golge && d < golge.genislik) k = golge;
    if (katmanlar.at(-1).ad !== k.ad) katmanlar.push(k);
  }
  return katmanlar;
}

test('kenar çubuğu: seçili öğenin odak halkası beş vurguda, iki temada hem öğeye hem kenar çubuğuna karşı en az 3:1', async () => {
  for (const renkDuzeni of ['dark', 'light']) {
    const tema = renkDuzeni === 'dark' ? 'koyu' : 'acik';
    const s = await ac(durumOrnegi({ cihazlar: [IPAD, PC] }), { renkDuzeni });
    for (const { ad, renk } of vurguRenkleri) {
      arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, vurgu: renk } }));
      await s.waitForFunction((r) => getComputedStyle(document.documentElement).getPropertyValue('--vurgu').trim() === r, renk);
      // From the add button the keyboard goes on to the selected first device.
      await s.focus('.kenar-ekle');
      await s.keyboard.press('Tab');
      const h = await s.evaluate(() => {
        const e = document.activeElement;
        const st = getComputedStyle(e);
        const alanlar = ['outlineStyle', 'outlineWidth', 'outlineOffset', 'outlineColor', 'boxShadow', 'backgroundColor'];
        return {
          secili: e.getAttribute('aria-current'),
          gorunur: e.matches(':focus-visible'),
          st: Object.fromEntries(alanlar.map((k) => [k, st[k]])),
          kenar: getComputedStyle(e.closest('.kenar')).backgroundColor,
        };
      });
      const neden = `${tema} ${ad}`;
      assert.deepEqual([h.secili, h.gorunur], ['page', true], neden);
      const renkler = { oge: h.st.backgroundColor, kenar: h.kenar };
      const katmanlar = halkaKatmanlari(h.st).map((k) => ({ ...k, renk: k.renk ?? renkler[k.ad] }));
      assert.equal(katmanlar.at(-1).ad, 'kenar', neden);
      const halka = katmanlar.filter((k) => k.ad !== 'oge' && k.ad !== 'kenar');
      assert.ok(halka.length > 0, `${neden}: no ring`);
      // The ring's inner edge against the row, its outer edge and any gap against the sidebar.
      const sinirlar = [[halka[0], renkler.oge, 'oge']];
      for (let i = 1; i < katmanlar.length; i++) {
        const [a, b] = [katmanlar[i - 1], katmanlar[i]];
        if (a.ad === 'kenar' && b.ad !== 'oge') sinirlar.push([b, renkler.kenar, 'kenar']);
        if (b.ad === 'kenar' && a.ad !== 'oge') sinirlar.push([a, renkler.kenar, 'kenar']);
      }
      for (const [k, zemin, yan] of sinirlar) {
        const oran = karsitlik(rgb(k.renk), rgb(zemin));
        assert.ok(oran >= 3, `${neden}: ${k.ad} ${k.renk} against ${yan} ${zemin}: ${oran.toFixed(2)}`);
      }
      const kutu = await s.$eval('.kenar-oge[aria-current="page"]', (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x - 8, y: r.y - 8, width: r.width + 16, height: r.height + 16 };
      });
      await s.screenshot({ path: await ciktiYolu(`ayarlar-kenar-odak-${ad.toLowerCase()}-${tema}.png`), clip: kutu });
    }
    await temizOlmali(s);
    await s.kapat();
    await duzen.bitir();
  }
});

test('uyarılar: okunamayan kayıt dosyaları satır satır, öbür uyarılardan sonra, her sayfada', async () => {
  const KAYIT = [
    'taninanlar.json okunamadı; 2 cihaz okundu, 1 kayıt atlandı; dosya taninanlar.json.bozuk olarak saklandı',
    'kimlik.hex okunamadı; yeni kimlik oluşturuldu; dosya kimlik.hex.bozuk olarak saklandı',
  ];
  const IPAD_UYARISI =
    'iPad kabloyla takılı, ama kabloyla bağlanmak için Apple’ın ücretsiz Apple Devices uygulaması gerekli. Kurulana kadar iPad ağdan bağlanır.';
  for (const renkDuzeni of ['dark', 'light']) {
    const s = await ac(
      durumOrnegi({
        cihazlar: [IPAD, PC],
        hata: 'UDP 7180 açılamadı',
        ipad_kablo: { takili: true, apple: false },
        kayit_uyarisi: KAYIT.join('\n'),
      }),
      { renkDuzeni },
    );
    const metinler = () => s.locator('.uyari[role="alert"] > span').allTextContents();
    assert.deepEqual(await metinler(), ['Ravez Oduvavi başlatılamadı: UDP 7180 açılamadı', IPAD_UYARISI, ...KAYIT]);
    assert.equal(await s.locator('.uyari button').count(), 1, 'only the iPad banner has a button');
    await s.screenshot({ path: await ciktiYolu(`ayarlar-kayit-uyarisi-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`) });
    await sec(s, 'Genel');
    assert.deepEqual((await metinler()).slice(2), KAYIT);

    // The other banners go; these stay as long as the status carries them.
    arka.durumYay((d) => ({ ...d, hata: null, ipad_kablo: { takili: false, apple: true } }));
    await s.waitForFunction(() => document.querySelectorAll('.uyari').length === 2);
    assert.deepEqual(await metinler(), KAYIT);
    await temizOlmali(s);
    await s.kapat();
    await duzen.bitir();
  }
});

test('cihaz sayfası: gruplar ve satırlar cihazın türüne ve ağa göre', async () => {
  for (const [cihaz, ag, gruplar, pil] of [
    [IPAD, { anahtar: '192.168.1', ad: '' }, ['Yer', 'Ekran', 'Dokunma', 'Paylaşım', 'Cihaz'], 1],
    [PC, { anahtar: '10.0.0', ad: 'Ofis' }, ['Yer', 'Ekran', 'Fare ve Klavye', 'Paylaşım', 'Cihaz'], 0],
    [MAC, null, ['Ekran', 'Paylaşım', 'Cihaz'], 0],
  ]) {
    const s = await ac(durumOrnegi({ cihazlar: [cihaz], ag }));
    assert.deepEqual(await basliklar(s), gruplar, cihaz.ad);
    assert.equal(await satir(s, 'Pil azalınca tasarruf').count(), pil, cihaz.ad);
    if (ag) {
      const etiket = ag.ad ? `Bu ağa özel ayarlar (${ag.ad})` : `Bu ağa özel ayarlar (${ag.anahtar}.x)`;
      assert.equal(await satir(s, etiket).count(), 1, etiket);
    }
    await temizOlmali(s);
    await s.kapat();
  }
});

test('cihaz sayfası: üst kart, seçenek listeleri ve bağlı değilken kapalı dosya düğmesi', async () => {
  const yeni = cihazBilgisi(6, { ad: 'Yeni', tur: 'Android', panel: null, son: null });
  const s = await ac(durumOrnegi({ cihazlar: [IPAD, yeni], baglilar: [bagliCihaz(1, { pil: [76, false] })] }));
  assert.equal(await s.textContent('.cihaz-karti .ozet'), 'iPad · Bağlı · 2048 × 1536, 60 Hz · pil %76');
  assert.equal(await s.locator('.cihaz-karti .dugme').allTextContents().then((t) => t.join('|')), 'Dosya Gönder…|Bağlantıyı Kes');
  const secenekler = (ad) => s.getByRole('combobox', { name: ad }).locator('option').allTextContents();
  assert.deepEqual(await secenekler('Çözünürlük'), [
    'Cihazın ekranı (2732 × 2048)',
    '2050 × 1536',
    '1822 × 1366',
    '1366 × 1024',
  ]);
  assert.deepEqual(await secenekler('Yenileme hızı'), ['Otomatik (120 Hz’e kadar)', '60 Hz', '30 Hz']);
  assert.deepEqual(await secenekler('Kalite'), ['En iyi', 'Dengeli', 'Pil tasarrufu']);
  assert.equal(await satir(s, 'Ekran').count(), 0);
  assert.equal(
    await s.textContent('.grup:has(> h2:text-is("Ekran")) .grup-not'),
    'Ekran, fare ve klavye ayarları bir sonraki bağlantıda uygulanır.',
  );

  await sec(s, 'Yeni');
  assert.match(await s.textContent('.cihaz-karti .ozet'), /Bağlı değil · Henüz bağlanmadı$/);
  assert.equal(await s.locator('.cihaz-karti .dugme').count(), 0);
  assert.deepEqual(await secenekler('Çözünürlük'), ['Cihazın ekranı']);
  assert.deepEqual(await secenekler('Yenileme hızı'), ['Otomatik (60 Hz’e kadar)', '30 Hz']);
  assert.equal(await satir(s, 'Dosya gönder').getByRole('button').isDisabled(), true);
  assert.equal(await s.locator('.grup:has(> h2:text-is("Ekran")) .grup-not').count(), 0);
  await temizOlmali(s);
  await s.kapat();
});

test('cihaz sayfası: her denetim tüm kaydı yalnız kendi alanı değişmiş olarak yazar', async () => {
  const ayar = cihazAyari({ yerlesim: 'Sag', kayma: 300, hz: 60, cozunurluk: null, ust_ornekle: true, itme: 'Guclu' });
  const ipad = { ...IPAD, ayar };
  const pc = { ...PC, ayar };
  const s = await ac(durumOrnegi({ cihazlar: [ipad, pc] }));
  const anahtar = (etiket) => s.getByRole('switch', { name: etiket, exact: true });
  const secim = (etiket, deger) => s.getByRole('combobox', { name: etiket }).selectOption(deger);
  const durumlar = [
    ['iPad', () => secim('Çözünürlük', '1366x1024'), { cozunurluk: [1366, 1024] }],
    ['iPad', () => secim('Çözünürlük', ''), { cozunurluk: null }],
    ['iPad', () => secim('Yenileme hızı', '30'), { hz: 30 }],
    ['iPad', () => secim('Yenileme hızı', ''), { hz: null }],
    ['iPad', () => secim('Kalite', 'PilTasarrufu'), { kalite: 'PilTasarrufu' }],
    ['iPad', () => anahtar('Pil azalınca tasarruf').click(), { pil_tasarrufu: false }],
    ['iPad', () => anahtar('Ayna').click(), { ayna: true }],
    ['iPad', () => anahtar('Bilgi şeridi').click(), { serit: false }],
    ['iPad', () => anahtar('Pano paylaşımı').click(), { pano: false }],
    ['Ofis PC', () => anahtar('Fare ve klavye bilgisayarı kontrol etsin').click(), { girdi: false }],
  ];
  let n = 0;
  for (const [ad, yap, alanlar] of durumlar) {
    // Each case starts from the fixture's record, so every write shows only its own fields changed.
    // The reset carries a version of its own: once the page shows it, the status of the previous
    // write, sent before it, is in too.
    const surum = `0.1.${++n}`;
    arka.durumYay((d) => ({ ...d, surum, cihazlar: [ipad, pc] }));
    await s.waitForFunction((y) => document.querySelector('.marka span').textContent === `Ravez Oduvavi ${y}`, surum);
    await sec(s, ad);
    await yap();
    const c = await cagriBekle('ayar_yaz', n);
    const acik = ad === 'iPad' ? ipad.acik : pc.acik;
    assert.deepEqual(c.args, { acik, ayar: { ...ayar, ...alanlar } }, JSON.stringify(alanlar));
    assert.deepEqual(Object.keys(c.args.ayar), Object.keys(ayar));
  }
  // The disabled switch of a feature to come writes nothing.
  assert.equal(await anahtar('Sayfayı öbür ekrana gönder').isDisabled(), true);
  await temizOlmali(s);
  await s.kapat();
});

test('cihaz sayfası: başarısız yazma denetimi yerinde bırakır; başarılıda yeni durumla döner', async () => {
  const s = await ac(durumOrnegi({ cihazlar: [IPAD] }));
  const ayna = s.getByRole('switch', { name: 'Ayna', exact: true });
  const kalite = s.getByRole('combobox', { name: 'Kalite' });
  arka.komut('ayar_yaz', { hata: 'cihaz tanınmıyor' });
  await ayna.click();
  await kalite.selectOption('Dengeli');
  await cagriBekle('ayar_yaz', 2);
  await s.clock.runFor(100);
  assert.equal(await ayna.getAttribute('aria-checked'), 'false');
  assert.equal(await kalite.inputValue(), 'EnIyi');
  assert.equal(await s.textContent('.satir:has(select[aria-label="Kalite"]) .aciklama'), 'Ekranın ve bilgisayarın kaldırdığı en yüksek kare hızı ve netlik.');
  arka.varsayilan('ayar_yaz');
  await ayna.click();
  await s.waitForFunction(() => document.querySelector('[role=switch][aria-label="Ayna"]').getAttribute('aria-checked') === 'true');
  await kalite.selectOption('Dengeli');
  await s.waitForFunction(() => document.querySelector('select[aria-label="Kalite"]').value === 'Dengeli');
  assert.equal(await s.textContent('.satir:has(select[aria-label="Kalite"]) .aciklama'), 'En çok 60 kare ve orta bit hızı: ağ ve pil biraz rahatlar.');
  await temizOlmali(s);
  await s.kapat();
});

test('cihaz sayfası: ağa özel ayarlar açılıp kapanır, notu ağın adıyla görünür', async () => {
  const s = await ac(durumOrnegi({ cihazlar: [IPAD], ag: { anahtar: '192.168.1', ad: 'Ev' } }));
  const profil = s.getByRole('switch', { name: 'Bu ağa özel ayarlar' });
  const not = s.locator('.grup:has(> h2:text-is("Yer")) .grup-not');
  assert.equal(await not.count(), 0);
  await profil.click();
  assert.deepEqual((await cagriBekle('profil', 1)).args, { acik: IPAD.acik, acikMi: true });
  await s.waitForFunction(() => document.querySelector('[aria-label="Bu ağa özel ayarlar"]').getAttribute('aria-checked') === 'true');
  assert.equal(await not.textContent(), 'Bu cihazın aşağıdaki ayarları yalnız “Ev” ağındayken geçerli; başka ağda genel ayarlar kullanılır.');
  await profil.click();
  assert.deepEqual((await cagriBekle('profil', 2)).args, { acik: IPAD.acik, acikMi: false });
  await s.waitForFunction(() => document.querySelector('[aria-label="Bu ağa özel ayarlar"]').getAttribute('aria-checked') === 'false');
  assert.equal(await not.count(), 0);
  // The network is gone meanwhile: the host refuses, the switch stays.
  arka.komut('profil', { hata: 'bilgisayar bir ağa bağlı değil' });
  await profil.click();
  await cagriBekle('profil', 3);
  assert.equal(await profil.getAttribute('aria-checked'), 'false');
  await temizOlmali(s);
  await s.kapat();
});

test('cihaz sayfası: unutmak önce sorar; Vazgeç geri döner; düğmeler komutlarını gönderir', async () => {
  const s = await ac(durumOrnegi({ cihazlar: [IPAD], baglilar: [bagliCihaz(1)] }));
  const aciklama = () => satir(s, 'Bu cihazı unut').locator('.aciklama').textContent();
  assert.equal(await aciklama(), 'Yeniden bağlanması için bilgisayarda Cihaz Ekle gerekir.');
  await s.getByRole('button', { name: 'Unut…' }).click();
  assert.equal(await aciklama(), 'iPad listeden silinir ve bağlantısı kesilir. Yeniden bağlanması için Cihaz Ekle gerekir.');
  assert.equal(arka.cagrilar({ komut: 'unut' }).length, 0);
  await s.getByRole('button', { name: 'Vazgeç' }).click();
  assert.equal(await s.getByRole('button', { name: 'Unut…' }).count(), 1);

  await s.locator('.cihaz-karti').getByRole('button', { name: 'Dosya Gönder…' }).click();
  assert.deepEqual((await cagriBekle('dosya_gonder', 1)).args, { acik: IPAD.acik, yollar: null });
  await satir(s, 'Dosya gönder').getByRole('button').click();
  assert.deepEqual((await cagriBekle('dosya_gonder', 2)).args, { acik: IPAD.acik, yollar: null });
  await s.getByRole('button', { name: 'Ekran Ayarları…' }).click();
  assert.deepEqual((await cagriBekle('ac', 1)).args, { hedef: 'ekranlar' });
  await s.getByRole('button', { name: 'Bağlantıyı Kes' }).click();
  assert.deepEqual((await cagriBekle('baglantiyi_kes', 1)).args, { acik: IPAD.acik });
  // Not live any more: the confirmation leaves out the disconnection.
  await s.waitForFunction(() => !document.querySelector('.cihaz-karti .dugme'));
  await s.getByRole('button', { name: 'Unut…' }).click();
  assert.equal(await aciklama(), 'iPad listeden silinir. Yeniden bağlanması için Cihaz Ekle gerekir.');
  await temizOlmali(s);
  await s.kapat();
});

// The focused element: its tag, its text and whether it marks the current page.
const odakta = (s) =>
  s.evaluate(() => {
    const e = document.activeElement;
    return [e?.tagName, e?.textContent.slice(0, 40), e?.getAttribute('aria-current') ?? null];
  });
// Waits until the focus is on the element `secici` names whose text is `yazi`.
const odakBekle = (s, secici, yazi) =>
  s.waitForFunction(([sc, y]) => document.activeElement?.matches(sc) && document.activeElement.textContent === y, [secici, yazi]);

test('odak: Unut… Vazgeç’e, Vazgeç Unut…’a geçer; Unut sonra gösterilen sayfanın kenar öğesine', async () => {
  const s = await ac(durumOrnegi({ cihazlar: [IPAD, PC] }));
  assert.equal(await s.textContent('.icerik-ust h1'), 'iPad');
  await s.getByRole('button', { name: 'Unut…' }).focus();
  await s.keyboard.press('Enter');
  await odakBekle(s, '.dugme', 'Vazgeç');
  await s.keyboard.press('Enter');
  await odakBekle(s, '.dugme.tehlike', 'Unut…');
  await s.keyboard.press('Enter');
  await odakBekle(s, '.dugme', 'Vazgeç');
  await s.keyboard.press('Tab');
  assert.deepEqual(await odakta(s), ['BUTTON', 'Unut', null]);
  await s.keyboard.press('Enter');
  assert.deepEqual((await cagriBekle('unut', 1)).args, { acik: IPAD.acik });
  // The device's page goes with the next status; the focus goes to the entry of the page shown
  // next, and the next Tab goes on from there.
  await odakBekle(s, '.kenar-oge[aria-current="page"]', 'Ofis PC');
  await s.keyboard.press('Tab');
  assert.deepEqual(await odakta(s), ['BUTTON', 'Görünüm', null]);

  // The last device: Genel is shown next.
  await s.getByRole('button', { name: 'Unut…' }).focus();
  await s.keyboard.press('Enter');
  await odakBekle(s, '.dugme', 'Vazgeç');
  await s.keyboard.press('Tab');
  await s.keyboard.press('Enter');
  await odakBekle(s, '.kenar-oge[aria-current="page"]', 'Genel');
  assert.equal(await s.textContent('.icerik-ust h1'), 'Genel');
  await temizOlmali(s);
  await s.kapat();
});

test('odak: genel sayfanın ad alanlarında Enter kaydeder, odak alanda kalır', async () => {
  const s = await ac(durumOrnegi({ uygulama: uygulamaAyari({ ad: 'Masam' }) }));
  const tablo = [
    // field, typed, command, what it sent
    ['Bu bilgisayarın adı', 'Salon', 'uygulama_yaz', (a) => a.ayar.ad],
    ['Ağın adı', 'Ev', 'ag_adi', (a) => a.ad],
  ];
  for (const [i, [etiket, yazi, komut, gonderilen]] of tablo.entries()) {
    const alan = s.getByRole('textbox', { name: etiket });
    await alan.focus();
    await s.keyboard.press('ControlOrMeta+a');
    await s.keyboard.type(yazi);
    await s.keyboard.press('Enter');
    assert.equal(gonderilen((await cagriBekle(komut, 1)).args), yazi, etiket);
    assert.deepEqual(await odakta(s), ['INPUT', '', null], etiket);
    assert.equal(await s.evaluate(() => document.activeElement.getAttribute('aria-label')), etiket);
    // A later status on the same stream: once it shows, the stored name is back, and leaving the
    // field writes nothing more.
    const surum = `0.1.${i + 1}`;
    arka.durumYay((d) => ({ ...d, surum }));
    await s.waitForFunction((y) => [...document.querySelectorAll('.aciklama')].some((e) => e.textContent === `Şu anki sürüm ${y}.`), surum);
    await s.keyboard.press('Tab');
  }
  assert.equal(arka.cagrilar({ komut: 'uygulama_yaz' }).length, 1);
  assert.equal(arka.cagrilar({ komut: 'ag_adi' }).length, 1);
  await temizOlmali(s);
  await s.kapat();
});

test('diziliş: sürükleyip bırakmak yazar, yerinde tıklamak yazmaz, ok tuşları yazar', async () => {
  const ipad = { ...IPAD, ayar: cihazAyari({ yerlesim: 'Sag', kayma: null }) };
  const s = await ac(durumOrnegi({ cihazlar: [ipad] }));
  const cihaz = s.locator('.dizilis-cihaz');
  // The rectangles slide to a new place: measured once they are there.
  const yerinde = () => s.waitForFunction(() => document.querySelector('.dizilis').getAnimations({ subtree: true }).length === 0);
  const cizim = () => cihaz.getAttribute('style');
  const ilkCizim = await cizim();
  assert.equal(
    await cihaz.getAttribute('aria-label'),
    'iPad, MASAUSTU-1 ekranının sağında. Yerini değiştirmek için sürükleyin ya da ok tuşlarına basın; Shift ile ok tuşları kenar boyunca kaydırır.',
  );
  await yerinde();
  const k = await cihaz.boundingBox();
  const m = await s.locator('.dizilis-mac').boundingBox();
  const ortasi = { x: k.x + k.width / 2, y: k.y + k.height / 2 };

  // A press and release without moving writes nothing, also with the offset none.
  await s.mouse.move(ortasi.x, ortasi.y);
  await s.mouse.down();
  await s.mouse.up();
  assert.equal(arka.cagrilar({ komut: 'ayar_yaz' }).length, 0);

  // Dragged below the main screen: the target shows during the drag; the drop writes Alt.
  await s.mouse.down();
  await s.mouse.move(m.x + m.width / 2, m.y + m.height + k.height / 2 + 4, { steps: 5 });
  assert.equal(await s.locator('.dizilis-hedef').count(), 1);
  assert.match(await cihaz.getAttribute('class'), /suruklen/);
  await s.mouse.up();
  const c = await cagriBekle('ayar_yaz', 1);
  assert.equal(c.args.ayar.yerlesim, 'Alt');
  assert.ok(Number.isInteger(c.args.ayar.kayma) && c.args.ayar.kayma >= 0 && c.args.ayar.kayma <= 1000, String(c.args.ayar.kayma));
  assert.equal(await s.locator('.dizilis-hedef').count(), 0);
  await s.waitForFunction(() => document.querySelector('.dizilis-cihaz').getAttribute('aria-label').includes('altında'));
  await yerinde();

  // Dragged far to the right from below: the right side, its top below the main screen's bottom,
  // so past the end of that edge: offset 1000, never beyond.
  const k2 = await cihaz.boundingBox();
  await s.mouse.move(k2.x + k2.width / 2, k2.y + k2.height / 2);
  await s.mouse.down();
  await s.mouse.move(k2.x + k2.width / 2 + 400, k2.y + k2.height / 2, { steps: 5 });
  await s.mouse.up();
  assert.deepEqual(
    [(await cagriBekle('ayar_yaz', 2)).args.ayar.yerlesim, sonCagri('ayar_yaz').args.ayar.kayma],
    ['Sag', 1000],
  );

  // Keys: a new side writes none as the offset; the stored side writes nothing; Shift steps.
  arka.durumYay((d) => ({ ...d, cihazlar: [ipad] }));
  await s.waitForFunction(() => document.querySelector('.dizilis-cihaz').getAttribute('aria-label').includes('sağında'));
  // The side was already the right one: the fixture's drawing tells that its offset is back.
  await s.waitForFunction((st) => document.querySelector('.dizilis-cihaz').getAttribute('style') === st, ilkCizim);
  await cihaz.focus();
  await s.keyboard.press('ArrowRight');
  await s.keyboard.press('Shift+ArrowLeft');
  await s.keyboard.press('Shift+ArrowDown');
  const c3 = await cagriBekle('ayar_yaz', 3);
  assert.deepEqual([c3.args.ayar.yerlesim, c3.args.ayar.kayma], ['Sag', 534]);
  arka.durumYay((d) => ({ ...d, cihazlar: [ipad] }));
  await s.keyboard.press('ArrowDown');
  const c4 = await cagriBekle('ayar_yaz', 4);
  assert.deepEqual([c4.args.ayar.yerlesim, c4.args.ayar.kayma], ['Alt', null]);
  assert.equal(arka.cagrilar({ komut: 'ayar_yaz' }).length, 4);
  await temizOlmali(s);
  await s.kapat();
});

test('diziliş: 560 piksellik panelde çizim ölçüleri', async () => {
  const ipad = { ...IPAD, ayar: cihazAyari({ yerlesim: 'Sag', kayma: null }) };
  // The window's width that leaves the editor's panel 560 px wide.
  const s = await ac(durumOrnegi({ cihazlar: [ipad] }));
  const genislik = await s.$eval('.dizilis', (e) => e.clientWidth);
  await s.setViewportSize({ width: 920 + (560 - genislik), height: 640 });
  arka.durumYay((d) => ({ ...d }));
  await s.waitForFunction(() => document.querySelector('.dizilis').clientWidth === 560);
  arka.durumYay((d) => ({ ...d }));
  await s.waitForFunction(() => document.querySelector('.dizilis-mac').style.width.startsWith('176.3'));
  const kutu = (secici) =>
    s.$eval(secici, (e) => ['left', 'top', 'width', 'height'].map((k) => Math.round(parseFloat(e.style[k]) * 100) / 100));
  assert.deepEqual(await kutu('.dizilis-mac'), [129.13, 65.41, 176.3, 99.17]);
  assert.deepEqual(await kutu('.dizilis-cihaz'), [305.44, 65.41, 125.43, 94.03]);
  assert.equal(await s.$eval('.dizilis', (e) => e.getBoundingClientRect().height), 230);
  await temizOlmali(s);
  await s.kapat();
});

test('genel sayfa: gruplar, komutlar ve güncelleme satırı', async () => {
  const s = await ac(
    durumOrnegi({
      uygulama: uygulamaAyari({ ad: 'Masam', ag_gorunur: true, otomatik_guncelle: true }),
      ipad_kablo: { takili: false, apple: false },
      sanal_ekran: { kurulu: false, yonetici: true },
    }),
  );
  assert.deepEqual(await basliklar(s), [
    'Bu Bilgisayar',
    'Bu Ağ',
    'Güncellemeler',
    'Başlangıç',
    'Yeni Cihazlar',
    'Sanal Ekran',
    'USB Kablosu',
  ]);
  assert.deepEqual(await satir(s, 'Sanal ekran sürücüsü').locator('.rozet').allTextContents(), ['Kurulu değil']);
  assert.deepEqual(await satir(s, 'Yönetici izni').locator('.rozet.iyi').allTextContents(), ['Var']);
  assert.equal(await satir(s, 'Ağın adı').locator('input').getAttribute('placeholder'), '192.168.1.x');
  assert.equal(await satir(s, 'Ağda görünür ol').locator('.aciklama').textContent(), 'Aynı ağdaki cihazlar bu bilgisayarı (Masam) listede görür. Kapalıyken adresle bağlanılır.');
  assert.equal(await satir(s, 'Sürüm').locator('.aciklama').textContent(), 'Şu anki sürüm 0.1.0.');

  const u = arka.durum.uygulama;
  await s.getByRole('switch', { name: 'Ağda görünür ol' }).click();
  assert.deepEqual((await cagriBekle('uygulama_yaz', 1)).args, { ayar: { ...u, ag_gorunur: false } });
  await s.waitForFunction(() => document.querySelector('[aria-label="Ağda görünür ol"]').getAttribute('aria-checked') === 'false');
  await s.getByRole('switch', { name: 'Güncellemeleri kendiliğinden denetle' }).click();
  assert.deepEqual((await cagriBekle('uygulama_yaz', 2)).args, { ayar: { ...u, ag_gorunur: false, otomatik_guncelle: false } });
  const ad = s.getByRole('textbox', { name: 'Bu bilgisayarın adı' });
  await ad.fill('');
  await ad.press('Enter');
  assert.deepEqual((await cagriBekle('uygulama_yaz', 3)).args.ayar.ad, '');
  // An empty name: the placeholder is the system's name, and so is the shown name once the next
  // status carries it.
  assert.equal(await ad.getAttribute('placeholder'), 'MASAUSTU-1');
  const gorunurluk = await satir(s, 'Ağda görünür ol').locator('.aciklama').elementHandle();
  await s.waitForFunction((e) => e.textContent.includes('(MASAUSTU-1)'), gorunurluk);
  const agAdi = s.getByRole('textbox', { name: 'Ağın adı' });
  await agAdi.fill('Ev');
  await agAdi.press('Enter');
  assert.deepEqual((await cagriBekle('ag_adi', 1)).args, { ad: 'Ev' });
  await s.getByRole('switch', { name: 'Açılınca başlat' }).click();
  assert.deepEqual((await cagriBekle('giriste_baslat', 1)).args, { acik: true });
  await s.waitForFunction(() => document.querySelector('[aria-label="Açılınca başlat"]').getAttribute('aria-checked') === 'true');
  await s.getByRole('button', { name: 'Cihaz Ekle…' }).click();
  assert.deepEqual((await cagriBekle('pencere', 1)).args, { ad: 'cihaz-ekle' });
  await s.getByRole('button', { name: 'Göster…' }).click();
  assert.deepEqual((await cagriBekle('pencere', 2)).args, { ad: 'yenilikler' });
  await satir(s, 'iPad').getByRole('button', { name: 'Microsoft Store’da Aç…' }).click();
  assert.deepEqual((await cagriBekle('ac', 1)).args, { hedef: 'apple-devices' });

  // Start at login that cannot change leaves the switch where it was.
  arka.komut('giriste_baslat', { hata: 'görev kaydedilemedi' });
  const giris = s.getByRole('switch', { name: 'Açılınca başlat' });
  const once = await giris.getAttribute('aria-checked');
  await giris.click();
  await cagriBekle('giriste_baslat', 2);
  assert.equal(await giris.getAttribute('aria-checked'), once);

  // No network: the group goes; it comes back with the next status that carries one.
  arka.durumYay((d) => ({ ...d, ag: null, ipad_kablo: { takili: false, apple: true } }));
  await s.waitForFunction(() => ![...document.querySelectorAll('.grup > h2')].some((h) => h.textContent === 'Bu Ağ'));
  assert.deepEqual(await satir(s, 'iPad').locator('.rozet').allTextContents(), ['Hazır']);
  assert.equal(await satir(s, 'iPad').getByRole('button').count(), 0);
  arka.durumYay((d) => ({ ...d, ag: { anahtar: '10.1.2', ad: '' } }));
  await s.waitForSelector('.grup > h2:text-is("Bu Ağ")');
  await temizOlmali(s);
  await s.kapat();
});

test('genel sayfa: denetim düğmesi iki kez basılamaz; sonuç yazısı sayfa açıkken kalır', async () => {
  const s = await ac(durumOrnegi());
  const surum = () => satir(s, 'Sürüm').locator('.aciklama').textContent();
  const birak = arka.beklet('guncelleme_denetle', { deger: null });
  const dugme = s.getByRole('button', { name: 'Şimdi Denetle' });
  await dugme.click();
  const bakiliyor = s.getByRole('button', { name: 'Bakılıyor…' });
  assert.equal(await bakiliyor.isDisabled(), true);
  await cagriBekle('guncelleme_denetle', 1);
  birak();
  await s.getByRole('button', { name: 'Şimdi Denetle' }).waitFor();
  assert.equal(arka.cagrilar({ komut: 'guncelleme_denetle' }).length, 1);
  assert.equal(await surum(), 'Ravez Oduvavi güncel.');
  // The status that follows carries the time of the check: the text stays while Genel is shown.
  // (It also turns on start at login, whose switch tells that it has arrived.)
  arka.durumYay((d) => ({ ...d, giriste_baslat: true, guncelleme: guncellemeDurumu({ denetlendi: AN }) }));
  await s.waitForFunction(() => document.querySelector('[aria-label="Açılınca başlat"]').getAttribute('aria-checked') === 'true');
  await s.clock.runFor(50);
  assert.equal(await surum(), 'Ravez Oduvavi güncel.');
  await sec(s, 'Görünüm');
  await sec(s, 'Genel');
  assert.equal(await surum(), 'Son denetim: 10.03.2026 09:30');

  arka.komut('guncelleme_denetle', { hata: 'sunucuya ulaşılamadı' });
  await s.getByRole('button', { name: 'Şimdi Denetle' }).click();
  await s.waitForFunction(() => document.body.textContent.includes('Denetlenemedi: sunucuya ulaşılamadı'));

  // A found update with notes, then its download at 995 per mille.
  arka.durumYay((d) => ({ ...d, guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: 'Hızlı bağlantı.' }) }));
  await s.waitForSelector('.satir:has(.etiket:text-is("Yeni sürüm"))');
  assert.equal(await satir(s, 'Yeni sürüm').locator('.aciklama').textContent(), 'Sürüm 0.2.0 hazır. Hızlı bağlantı.');
  await s.getByRole('button', { name: 'Güncelle' }).click();
  await cagriBekle('guncelle_kur', 1);
  arka.durumYay((d) => ({ ...d, guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: '', iniyor: 995 }) }));
  const iniyor = s.getByRole('button', { name: 'İndiriliyor %100' });
  await iniyor.waitFor();
  assert.equal(await iniyor.isDisabled(), true);
  assert.equal(await satir(s, 'Yeni sürüm').locator('.aciklama').textContent(), 'Sürüm 0.2.0 hazır.');
  await temizOlmali(s);
  await s.kapat();
});

test('her ayar sayfası yakınlaştırmada: satırlar sığmayınca denetim açıklamanın altına geçer; hiçbir şey kartından taşmaz, üst üste binmez, sayfa yana kaymaz', async () => {
  const durum = durumOrnegi({
    uygulama: uygulamaAyari({ ad: 'Masam' }),
    ag: { anahtar: '192.168.1', ad: 'Ev' },
    // Plugged in without Apple Devices: the warning banner with its button on every page.
    ipad_kablo: { takili: true, apple: false },
    sanal_ekran: { kurulu: true, yonetici: false },
    guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: 'Daha hızlı bağlantı' }),
    cihazlar: [IPAD],
    baglilar: [bagliCihaz(1, { ad: 'iPad', genislik: 2732, yukseklik: 2048, hz: 120 })],
  });
  // Chromium's page zoom z lays the 920 × 640 window out at 920/z × 640/z CSS pixels with a device
  // pixel ratio of z: the same layout as a viewport of that size at that scale.
  const yakinliklar = [1, 1.25, 1.5, 2];
  const sayfalar = [
    // page (its sidebar entry), where its name field goes at each zoom: beside its text, under it,
    // or either (null); no field on the page: no list
    ['Genel', ['yan', null, null, 'alt']],
    ['Görünüm', null],
    ['iPad', null],
  ];
  // Every page at every zoom, then what was wrong anywhere.
  const bulunan = [];
  for (const [sayfa, yerler] of sayfalar)
    for (const [i, yakinlik] of yakinliklar.entries()) {
      const neden = `${sayfa}, zoom ${yakinlik}`;
      const boyut = { width: Math.round(920 / yakinlik), height: Math.round(640 / yakinlik) };
      const s = await ac(durum, { boyut, olcek: yakinlik });
      await sec(s, sayfa);
      await s.waitForFunction((ad) => document.querySelector('.icerik-ust h1')?.textContent === ad, sayfa);
      // The opening logo has measured its words: its width is the one it keeps.
      if (sayfa === 'Görünüm') await s.waitForFunction(() => document.querySelector('.onizleme svg')?.viewBox.baseVal.width > 92);
      const o = await s.evaluate(() => {
        const kutu = (e) => e.getBoundingClientRect();
        // The box inside the padding and the border, where content belongs.
        const icKutu = (e) => {
          const r = kutu(e);
          const st = getComputedStyle(e);
          const p = (a) => parseFloat(st[a]);
          return {
            left: r.left + p('borderLeftWidth') + p('paddingLeft'),
            right: r.right - p('borderRightWidth') - p('paddingRight'),
          };
        };
        const kesisir = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
        const ad = (e) => `${e.className?.baseVal ?? e.className ?? ''}`.trim() || e.tagName;
        const hatalar = [];
        for (const satir of document.querySelectorAll('.icerik-govde .satir')) {
          const etiket = satir.querySelector('.etiket').textContent;
          const r = icKutu(satir);
          const cocuklar = [...satir.children];
          for (const c of cocuklar) {
            const k = kutu(c);
            if (k.left < r.left - 0.5 || k.right > r.right + 0.5)
              hatalar.push(`${etiket}: ${ad(c)} outside its row (${k.left.toFixed(1)}–${k.right.toFixed(1)} in ${r.left.toFixed(1)}–${r.right.toFixed(1)})`);
          }
          for (let i = 0; i < cocuklar.length; i++)
            for (let j = i + 1; j < cocuklar.length; j++)
              if (kesisir(kutu(cocuklar[i]), kutu(cocuklar[j]))) hatalar.push(`${etiket}: ${ad(cocuklar[i])} over ${ad(cocuklar[j])}`);
        }
        // Whatever a card holds lies inside the card's padding: the preview, the device card's
        // buttons, the arrangement canvas, the warning's button.
        for (const kart of document.querySelectorAll('.icerik-govde :is(.grup-kutu, .cihaz-karti, .onizleme, .uyari)')) {
          const r = icKutu(kart);
          for (const c of kart.querySelectorAll('*')) {
            if (c.closest('.satir') || c.parentElement.closest('.dizilis, svg')) continue;
            const k = kutu(c);
            if (k.width > 0 && (k.left < r.left - 0.5 || k.right > r.right + 0.5))
              hatalar.push(`${ad(c)} outside ${ad(kart)} (${k.left.toFixed(1)}–${k.right.toFixed(1)} in ${r.left.toFixed(1)}–${r.right.toFixed(1)})`);
          }
        }
        // Text wider than its own box spills over what lies beside it.
        for (const e of document.querySelectorAll('.icerik-govde :is(h2, .grup-not, .etiket, .aciklama, .dugme)'))
          if (e.scrollWidth > e.clientWidth + 1) hatalar.push(`${e.textContent}: ${e.scrollWidth} > ${e.clientWidth}`);
        const govde = document.querySelector('.icerik-govde');
        if (govde.scrollWidth > govde.clientWidth) hatalar.push(`the page scrolls sideways: ${govde.scrollWidth} > ${govde.clientWidth}`);
        const alan = document.querySelector('.icerik-govde .ad-alani');
        if (!alan) return { hatalar, yer: null };
        const a = kutu(alan);
        const metin = kutu(alan.closest('.satir').querySelector('.metin'));
        return { hatalar, yer: a.top >= metin.bottom ? 'alt' : a.left >= metin.right ? 'yan' : 'ustunde' };
      });
      bulunan.push(...o.hatalar.map((h) => `${neden}: ${h}`));
      if (yerler?.[i] && o.yer !== yerler[i]) bulunan.push(`${neden}: the name field is ${o.yer}, not ${yerler[i]}`);
      const dosya = `ayarlar-${sayfa === 'iPad' ? 'cihaz' : sayfa === 'Genel' ? 'genel' : 'gorunum'}-yakin-${Math.round(yakinlik * 100)}`;
      await s.screenshot({ path: await ciktiYolu(`${dosya}.png`) });
      await s.setViewportSize({ width: boyut.width, height: 2400 });
      await s.clock.runFor(100);
      await s.screenshot({ path: await ciktiYolu(`${dosya}-tam.png`) });
      await temizOlmali(s);
      await s.kapat();
    }
  assert.deepEqual(bulunan, []);
});

test('görünüm sayfası: renkler, açılış anahtarı ve önizleme', async () => {
  const s = await ac(durumOrnegi({ uygulama: uygulamaAyari({ vurgu: '#ff8a3d', acilis: false }) }));
  await sec(s, 'Görünüm');
  const renkler = s.locator('.renkler[role=group][aria-label="Vurgu rengi"] > button');
  assert.deepEqual(await renkler.evaluateAll((b) => b.map((x) => [x.title, x.getAttribute('aria-pressed')])), [
    ['Turuncu', 'true'],
    ['Mavi', 'false'],
    ['Turkuaz', 'false'],
    ['Mercan', 'false'],
    ['Mor', 'false'],
  ]);
  assert.equal(await s.getByRole('button', { name: 'Yeniden Oynat' }).isDisabled(), true);
  // Off: the whole logo at once, the screen filled and the waves running.
  await s.waitForSelector('.onizleme svg .dalgalar:not(.bekle)');
  assert.equal(await s.getAttribute('.onizleme svg', 'aria-label'), 'Ravez Oduvavi');

  const u = arka.durum.uygulama;
  // The colour already stored still writes.
  await s.getByRole('button', { name: 'Turuncu' }).click();
  assert.deepEqual((await cagriBekle('uygulama_yaz', 1)).args, { ayar: { ...u, vurgu: '#FF8A3D' } });
  await s.getByRole('button', { name: 'Mavi' }).click();
  assert.deepEqual((await cagriBekle('uygulama_yaz', 2)).args, { ayar: { ...u, vurgu: '#6F86FF' } });
  await s.waitForFunction(() => document.documentElement.style.getPropertyValue('--vurgu') === '#6F86FF');
  assert.equal(await s.getAttribute('.renkler > button[title="Mavi"]', 'aria-pressed'), 'true');
  await s.getByRole('switch', { name: 'Açılış animasyonu' }).click();
  assert.deepEqual((await cagriBekle('uygulama_yaz', 3)).args, { ayar: { ...u, vurgu: '#6F86FF', acilis: true } });
  await s.waitForFunction(() => !document.querySelector('.onizleme').closest('.grup').querySelector('.satir:last-child button').disabled);

  // A colour outside the list marks no swatch.
  arka.durumYay((d) => ({ ...d, uygulama: { ...d.uygulama, vurgu: '#123456' } }));
  await s.waitForFunction(() => document.querySelectorAll('.renkler > button[aria-pressed="true"]').length === 0);
  await temizOlmali(s);
  await s.kapat();
});

test('açılış logosu: hareket istenince 250 ms bekler, 550 ms’de açılır; yeniden oynatınca baştan', async () => {
  // The page's clock stands still: the run's frames come only from runFor.
  const s = await duzen.ac('ayarlar', { durum: durumOrnegi({ uygulama: uygulamaAyari({ acilis: true }) }), hareket: 'no-preference', durgun: true });
  arka = duzen.arka();
  await saatleBekle(s, () => s.$('.kenar-oge'));
  await sec(s, 'Görünüm');
  const poz = () =>
    s.$eval('.onizleme svg', (svg) => ({
      klip: Number(svg.querySelector('clipPath rect').getAttribute('width')),
      dolu: getComputedStyle(svg.querySelector('rect[rx="3"]')).fill !== 'none',
      dalga: svg.querySelector('.dalgalar').getAttribute('class'),
    }));
  // Measured once the fonts are ready (the view box widens by the two texts); the run then waits
  // 250 ms in the collapsed pose.
  await saatleBekle(s, () => s.evaluate(() => document.querySelector('.onizleme svg')?.viewBox.baseVal.width > 92), 16);
  await s.clock.runFor(100);
  assert.deepEqual(await poz(), { klip: 0, dolu: false, dalga: 'dalgalar bekle' });
  await s.clock.runFor(400);
  const orta = await poz();
  assert.ok(orta.klip > 0 && !orta.dolu, JSON.stringify(orta));
  await s.clock.runFor(500);
  const son = await poz();
  assert.ok(son.klip > orta.klip && son.dolu && son.dalga === 'dalgalar', JSON.stringify(son));
  await s.getByRole('button', { name: 'Yeniden Oynat' }).click();
  await s.clock.runFor(100);
  assert.deepEqual(await poz(), { klip: 0, dolu: false, dalga: 'dalgalar bekle' });
  await s.clock.runFor(1000);
  assert.equal((await poz()).dolu, true);
  await temizOlmali(s);
  await s.kapat();
});

test('ekran görüntüleri: her sayfa iki temada', async () => {
  const dolu = durumOrnegi({
    cihazlar: [
      { ...IPAD, profil: true, ayar: cihazAyari({ yerlesim: 'Sag', kayma: 300 }) },
      PC,
      ISTANBUL,
    ],
    baglilar: [bagliCihaz(1, { ad: 'iPad', pil: [76, false] })],
    ag: { anahtar: '192.168.1', ad: 'Ev' },
    ipad_kablo: { takili: true, apple: false },
    guncelleme: guncellemeDurumu({ denetlendi: AN }),
  });
  for (const renkDuzeni of ['dark', 'light']) {
    const tema = renkDuzeni === 'dark' ? 'koyu' : 'acik';
    const s = await ac(dolu, { renkDuzeni });
    for (const [ad, dosya] of [
      ['iPad', 'cihaz-ipad'],
      ['Ofis PC', 'cihaz-pc'],
      ['Görünüm', 'gorunum'],
      ['Genel', 'genel'],
    ]) {
      await sec(s, ad);
      await s.clock.runFor(100);
      await s.screenshot({ path: await ciktiYolu(`ayarlar-${dosya}-${tema}.png`) });
      // The whole page at a taller window, for the rows below the fold.
      await s.setViewportSize({ width: 920, height: 1900 });
      await s.clock.runFor(100);
      await s.screenshot({ path: await ciktiYolu(`ayarlar-${dosya}-tam-${tema}.png`) });
      await s.setViewportSize({ width: 920, height: 640 });
    }
    await temizOlmali(s);
    await s.kapat();
    await duzen.bitir();
  }
});
