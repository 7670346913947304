// The tray panel in Chromium against the fake back end: which sections show for which snapshot,
// live cards that update in place, the clock, the file row's hiding, the rebuild at every showing,
// the window's height, dropped files, what every button sends, and screenshots in both themes.
import { beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AN,
  anahtar,
  bagliCihaz,
  cihazAyari,
  cihazBilgisi,
  dosyaDurumu,
  durumOrnegi,
  guncellemeDurumu,
  onayTeklifi,
  uygulamaAyari,
} from './destek/durum_ornegi.mjs';
import { arkaliDuzen } from './destek/duzen.mjs';
import { karsitlik, onaltilik, rgb } from './destek/renk.mjs';
import { ciktiYolu, temizOlmali } from './destek/tarayici.mjs';
import { olcumYazilari, sureYaz } from '../src/mantik/bicim.js';
import { vurguRenkleri } from '../src/mantik/vurgu.js';

const duzen = arkaliDuzen();
let tarayici;
let arka;
beforeEach(() => ({ tarayici, arka } = duzen));

async function ac(secenek = {}) {
  const p = await arka.pencere('menu');
  const s = await tarayici.sayfa(p.adres, { etiket: 'menu', ...secenek });
  await s.waitForSelector('.mn');
  await arka.bekle(() => arka.dinliyorMu('menu', 'durum') && arka.dinliyorMu('menu', 'menu-acildi'));
  await arka.bekle(() => arka.dinliyorMu('menu', 'masaustu:surukle'));
  return s;
}

// Stops the page's clock at a whole second ahead of where it is, and returns that time.
async function durdur(s) {
  const P = Math.ceil((await s.evaluate(() => Date.now())) / 1000) * 1000 + 1000;
  await s.clock.pauseAt(P);
  return P;
}

const metin = (s, secici) => s.textContent(secici);
const metinler = (s, secici) => s.$$eval(secici, (l) => l.map((e) => e.textContent));

// Pushes a snapshot and waits until the panel shows it: each one carries a total usage of its own,
// which the usage strip prints (past an hour as hours and minutes).
let sayac = 0;
async function yay(s, durum) {
  const toplam = ++sayac * 60;
  arka.durumYay({ ...durum, kullanim: { ...durum.kullanim, toplam } });
  await s.waitForFunction((y) => document.querySelector('.mn-kullanim > div:last-child .deger')?.textContent === y, sureYaz(toplam));
}

const ipad = (d = {}) => cihazBilgisi(1, { ad: 'iPad Pro', ayar: cihazAyari({ kalite: 'Dengeli' }), ...d });
const tab = (d = {}) => cihazBilgisi(2, { ad: 'Galaxy Tab', tur: 'Android', ...d });
const oturum1 = (d = {}) => bagliCihaz(1, { ad: 'iPad', genislik: 2732, yukseklik: 2048, hz: 120, ...d });
const oturum2 = (d = {}) => bagliCihaz(2, { ad: 'Galaxy Tab', tur: 'Android', genislik: 2560, yukseklik: 1600, ...d });

test('her bölümün görünme kuralı anlık görüntülerden', async () => {
  const s = await ac();
  const tablo = [
    // why, snapshot, root's children by their first class
    ['a fresh host', durumOrnegi(), ['mn-baslik', 'mn-kart bos', 'mn-kullanim', 'mn-alt']],
    [
      'a known device, nothing live',
      durumOrnegi({ cihazlar: [ipad()] }),
      ['mn-baslik', 'mn-kart bos', 'mn-cihazlar', 'mn-kullanim', 'mn-alt'],
    ],
    [
      'one live session',
      durumOrnegi({ cihazlar: [ipad()], baglilar: [oturum1()] }),
      ['mn-baslik', 'mn-kart bagli', 'mn-kisayollar', 'mn-cihazlar', 'mn-kullanim', 'mn-alt'],
    ],
    [
      'two live sessions: two compact cards',
      durumOrnegi({ cihazlar: [ipad(), tab()], baglilar: [oturum1(), oturum2()] }),
      ['mn-baslik', 'mn-kart bagli kucuk', 'mn-kart bagli kucuk', 'mn-kisayollar', 'mn-cihazlar', 'mn-kullanim', 'mn-alt'],
    ],
    [
      'the host failed with two live sessions: the error card only, the shortcuts stay',
      durumOrnegi({ cihazlar: [ipad(), tab()], baglilar: [oturum1(), oturum2()], hata: 'UDP 7180 açılamadı' }),
      ['mn-baslik', 'mn-kart hata', 'mn-kisayollar', 'mn-cihazlar', 'mn-kullanim', 'mn-alt'],
    ],
    [
      'an update ready and a transfer running for an hour',
      durumOrnegi({
        guncelleme: guncellemeDurumu({ surum: '0.2.0' }),
        dosya: dosyaDurumu({ gelen: false, bitti: false, binde: 400, an: AN - 3_600_000 }),
      }),
      ['mn-baslik', 'mn-guncel', 'mn-kart bos', 'mn-dosya', 'mn-kullanim', 'mn-alt'],
    ],
    [
      'an empty version is no update; a transfer finished long ago hides',
      durumOrnegi({ guncelleme: guncellemeDurumu({ surum: '' }), dosya: dosyaDurumu({ an: AN - 3_600_000 }) }),
      ['mn-baslik', 'mn-kart bos', 'mn-kullanim', 'mn-alt'],
    ],
  ];
  for (const [neden, durum, beklenen] of tablo) {
    await yay(s, durum);
    const cocuklar = await s.$eval('.mn', (e) => [...e.children].map((c) => c.className.split(' ').filter((k) => k !== 'mn-gir' && !/^g\d$/.test(k)).join(' ')));
    assert.deepEqual(cocuklar, beklenen, neden);
  }
  await temizOlmali(s);
  await s.kapat();
});

test('başlık, boş kart ve alt satır', async () => {
  const s = await ac();
  const tablo = [
    // settings, network, header's second line, footer
    [uygulamaAyari(), { anahtar: '192.168.1', ad: '' }, 'MASAUSTU-1 · ağda görünür', 'Ağ: 192.168.1.x'],
    [uygulamaAyari({ ag_gorunur: false, ad: 'Masa' }), { anahtar: '192.168.1', ad: 'Ev' }, 'Masa · ağda gizli', 'Ağ: Ev'],
    [uygulamaAyari(), null, 'MASAUSTU-1 · ağda görünür', 'Ağ bağlantısı yok'],
  ];
  for (const [uygulama, ag, ikinci, alt] of tablo) {
    await yay(s, durumOrnegi({ uygulama, ag }));
    assert.deepEqual(await metinler(s, '.mn-ad > *'), ['Ravez Oduvavi', ikinci]);
    assert.equal(await metin(s, '.mn-alt > span'), alt);
  }
  assert.equal(await metin(s, '.mn-surum'), 'Sürüm 0.1.0');
  assert.equal(await s.getAttribute('.mn-surum', 'title'), 'Bu sürümdeki yenilikler');
  assert.deepEqual(
    await s.$$eval('.mn-ikon', (l) => l.map((b) => [b.getAttribute('aria-label'), b.title, b.querySelector('svg').getAttribute('width')])),
    [
      ['Cihaz Ekle', 'Cihaz Ekle', '17'],
      ['Ayarlar', 'Ayarlar', '17'],
      ['Ravez Oduvavi’den Çık', 'Ravez Oduvavi’den Çık', '17'],
    ],
  );
  assert.deepEqual(await metinler(s, '.mn-kart.bos > :not(.mn-bekle)'), [
    'Bağlı cihaz yok',
    'Tanıdık cihazlar Ravez Oduvavi’i açınca listeden bu bilgisayarı seçerek bağlanır.',
    'Cihaz Ekle',
  ]);
  assert.deepEqual(await s.$$eval('.mn-bekle .halka', (l) => l.map((e) => e.className)), ['halka', 'halka h2']);
  await yay(s, durumOrnegi({ hata: 'UDP 7180 açılamadı' }));
  assert.equal(await s.getAttribute('.mn-kart.hata', 'role'), 'alert');
  assert.deepEqual(await metinler(s, '.mn-kart.hata > *'), ['Ravez Oduvavi başlatılamadı', 'UDP 7180 açılamadı', 'Ayarları Aç']);
  await temizOlmali(s);
  await s.kapat();
});

test('oturum kartı: metinler, pil, kip; durum olaylarıyla yerinde güncellenir ve saat ilerler', async () => {
  const s = await ac();
  const P = await durdur(s);
  await yay(
    s,
    durumOrnegi({
      cihazlar: [ipad()],
      baglilar: [oturum1({ baslangic: P - 3_605_000, rtt_ms: 0, kare_sn: 0, kbit: 0, pil: [20, false], tasarruf: true })],
    }),
  );
  // The clock starts from this showing.
  arka.yay('menu-acildi', null);
  await s.waitForFunction(() => document.querySelector('.mn-olcumler .deger')?.textContent === '1:00:05');
  assert.deepEqual(await metinler(s, '.mn-durum'), ['BağlıPil tasarrufu']);
  assert.equal(await metin(s, '.mn-rozet'), 'Pil tasarrufu');
  // The name of the known row, the session's figures, the quality of the known row.
  assert.equal(await metin(s, '.mn-kart-metin .ad'), 'iPad Pro');
  assert.equal(await metin(s, '.mn-kart-metin .alt-yazi'), '2732 × 2048 · 120 Hz · Dengeli');
  assert.deepEqual(
    await s.$$eval('.mn-olcumler > div', (l) => l.map((d) => [d.querySelector('.etiket').textContent, d.querySelector('.deger').textContent])),
    [
      ['Süre', '1:00:05'],
      ['Gecikme', '—'],
      ['Kare', '—'],
      ['Akış', '—'],
    ],
  );
  assert.deepEqual(await s.$eval('.mn-pil', (e) => [e.className, e.title, e.textContent]), ['mn-pil dusuk', 'Tabletin pili %20', '%20']);
  assert.deepEqual(await metinler(s, '.mn-kart-dugmeler button'), ['Dosya Gönder', 'Bağlantıyı Kes']);
  assert.equal(
    await s.getAttribute('.mn-kart-dugmeler .ikincil', 'title'),
    'Dosya gönder (ya da dosyayı panele sürükleyin)',
  );

  // The same card node takes the next figures and the clock's ticks.
  await s.$eval('.mn-kart.bagli', (e) => {
    e.__ayni = true;
  });
  await yay(
    s,
    durumOrnegi({
      cihazlar: [ipad()],
      baglilar: [oturum1({ baslangic: P - 3_605_000, rtt_ms: 12, kare_sn: 60, kbit: 9960, pil: [5, true] })],
    }),
  );
  // Three ticks of the panel clock after the showing at P: the last lies in (P + 2 s, P + 3 s].
  await s.clock.runFor(3_000);
  await s.waitForFunction(() => /^1:00:0[78]$/.test(document.querySelector('.mn-olcumler .deger')?.textContent));
  assert.deepEqual((await metinler(s, '.mn-olcumler .deger')).slice(1), ['12 ms', '60/sn', '10.0 Mbit']);
  assert.deepEqual(await s.$eval('.mn-pil', (e) => [e.className, e.title, e.textContent]), [
    'mn-pil',
    'Tabletin pili %5, şarj oluyor',
    '%5',
  ]);
  assert.equal(await s.$eval('.mn-pil .pil-dolu', (e) => e.getAttribute('width')), '1.5');
  assert.equal(await s.$$eval('.mn-pil .pil-simsek', (l) => l.length), 1);
  assert.equal(await s.$$eval('.mn-rozet', (l) => l.length), 0);
  assert.equal(await s.$eval('.mn-kart.bagli', (e) => e.__ayni === true), true);

  // Touch pad, a device the host does not list, no battery.
  await yay(s, durumOrnegi({ cihazlar: [], baglilar: [oturum1({ kip: 'Dokunmatik', pil: null })] }));
  assert.equal(await metin(s, '.mn-kart-metin .ad'), 'iPad');
  assert.equal(await metin(s, '.mn-kart-metin .alt-yazi'), 'Dokunmatik yüzey · fare ve klavye');
  assert.equal(await s.$$eval('.mn-pil', (l) => l.length), 0);
  // A start slightly ahead of the page's clock never reads negative.
  await yay(s, durumOrnegi({ cihazlar: [ipad()], baglilar: [oturum1({ baslangic: P + 15_000, kip: 'Ayna' })] }));
  assert.equal(await metin(s, '.mn-olcumler .deger'), '0:00');
  assert.equal(await metin(s, '.mn-kart-metin .alt-yazi'), 'Ayna · 2732 × 2048 · 120 Hz · Dengeli');
  await temizOlmali(s);
  await s.kapat();
});

test('dinlenen panelin saati durur; gösterilince zamanını bir kez yeniler ve yeniden işler', async () => {
  const s = await ac();
  const P = await durdur(s);
  await yay(s, durumOrnegi({ cihazlar: [ipad()], baglilar: [oturum1({ baslangic: P - 60_000 })] }));
  arka.yay('menu-acildi', null);
  const sure = () => metin(s, '.mn-olcumler .deger');
  await s.waitForFunction(() => document.querySelector('.mn-olcumler .deger')?.textContent === '1:00');

  // Hidden: the page rests, and nothing in it changes however long it rests.
  arka.pencereSoyle('menu', 'gorunurluk', { gorunur: false });
  await s.waitForFunction(() => document.documentElement.classList.contains('dinleniyor'));
  await s.evaluate(() => {
    window.__degisiklik = 0;
    new MutationObserver((l) => (window.__degisiklik += l.length)).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
  });
  await s.clock.runFor(5_000);
  assert.equal(await sure(), '1:00');
  assert.equal(await s.evaluate(() => window.__degisiklik), 0, 'the resting page changed');
  // Its rest painted, the page tells the host, which maps the window again only after that.
  await arka.bekle(() => arka.islemler({ pencere: 'menu', islem: 'sayfa|dinlendi' }).length === 1);

  // Shown: the time of the showing at once, then a tick every second again.
  arka.pencereSoyle('menu', 'gorunurluk', { gorunur: true });
  await s.waitForFunction(() => document.querySelector('.mn-olcumler .deger')?.textContent === '1:05');
  arka.yay('menu-acildi', null);
  await s.clock.runFor(2_000);
  await s.waitForFunction(() => document.querySelector('.mn-olcumler .deger')?.textContent === '1:07');
  await temizOlmali(s);
  await s.kapat();
});

test('dosya satırı: biten aktarım iki dakika sonra saatin ilk tıkında gizlenir; süren aktarım gizlenmez', async () => {
  const s = await ac();
  const P = await durdur(s);
  arka.yay('menu-acildi', null);
  const satir = () => s.$$eval('.mn-dosya', (l) => l.map((e) => [e.className, e.querySelector('.alt-yazi').textContent]));

  // Finished exactly two minutes before the panel's clock: still there.
  await yay(s, durumOrnegi({ dosya: dosyaDurumu({ an: P - 120_000 }) }));
  assert.deepEqual(await satir(), [['mn-dosya mn-gir', 'Tablet’den geldi']]);
  await s.clock.runFor(1_000);
  await s.waitForFunction(() => !document.querySelector('.mn-dosya'));

  const tablo = [
    // record, class, status text, fill width, "Göster"
    [dosyaDurumu({ gelen: false, bitti: false, binde: 455 }), 'mn-dosya mn-gir', 'Tablet’e gönderiliyor · %46', '45.5%', false],
    [dosyaDurumu({ gelen: false, bitti: true }), 'mn-dosya mn-gir', 'Tablet’e gönderildi', '0%', false],
    [dosyaDurumu({ gelen: true, yol: '' }), 'mn-dosya mn-gir', 'Tablet’den geldi', '0%', false],
    [dosyaDurumu({ gelen: true, hata: 'disk dolu' }), 'mn-dosya mn-gir hata', 'Gönderilemedi: disk dolu', '0%', true],
    [dosyaDurumu({ gelen: false, hata: 'cihaz bağlı değil' }), 'mn-dosya mn-gir hata', 'Gönderilemedi: cihaz bağlı değil', '0%', false],
    [dosyaDurumu({ gelen: true }), 'mn-dosya mn-gir', 'Tablet’den geldi', '0%', true],
  ];
  for (const [dosya, sinif, yazi, dolu, goster] of tablo) {
    await yay(s, durumOrnegi({ dosya: { ...dosya, an: P } }));
    assert.deepEqual(await satir(), [[sinif, yazi]]);
    assert.equal(await s.$eval('.mn-dosya .dolu', (e) => e.style.width), dolu);
    assert.equal(await s.$$eval('.mn-dosya button', (l) => l.map((b) => b.textContent).join()), goster ? 'Göster' : '');
  }
  // Not finished: an hour without a change does not hide it.
  await yay(s, durumOrnegi({ dosya: dosyaDurumu({ gelen: false, bitti: false, binde: 10, an: P - 3_600_000 }) }));
  await s.clock.runFor(5_000);
  assert.deepEqual(await satir(), [['mn-dosya mn-gir', 'Tablet’e gönderiliyor · %1']]);
  await temizOlmali(s);
  await s.kapat();
});

test('güncelleme çubuğu: bağlı cihaz yokken tek tıkla kurar, varken önce sorar; indirme', async () => {
  arka.komut('guncelle_kur', { deger: null });
  const s = await ac();
  const guncel = durumOrnegi({ guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: 'Daha hızlı bağlantı' }) });
  await yay(s, guncel);
  assert.deepEqual(await metinler(s, '.mn-guncel > span'), ['', 'Güncelleme hazır · 0.2.0', 'Güncelle']);
  assert.deepEqual(await s.$eval('.mn-guncel', (e) => [e.title, e.getAttribute('aria-live'), e.disabled]), [
    'Daha hızlı bağlantı',
    'polite',
    false,
  ]);
  await s.click('.mn-guncel');
  await arka.bekle(() => arka.cagrilar({ komut: 'guncelle_kur' }).length === 1);

  // With a tablet connected: a question first; "Sonra" closes it; "Güncelle" in it installs.
  await yay(s, { ...guncel, baglilar: [oturum1()], bagli: oturum1() });
  await s.click('.mn-guncel');
  await s.waitForSelector('.mn-guncel.soru');
  assert.deepEqual(await s.$eval('.mn-guncel.soru', (e) => [e.getAttribute('role'), e.getAttribute('aria-label')]), [
    'alertdialog',
    'Güncelleme onayı',
  ]);
  assert.deepEqual(await metinler(s, '.mn-guncel.soru > *'), ['Güncelleme bağlı cihazların bağlantısını keser.', 'Sonra', 'Güncelle']);
  await s.click('.mn-guncel.soru .hayir');
  await s.waitForSelector('.mn-guncel:not(.soru)');
  await s.click('.mn-guncel');
  // A status change alone keeps the question.
  await yay(s, { ...guncel, baglilar: [oturum1()], bagli: oturum1() });
  assert.equal(await s.$$eval('.mn-guncel.soru', (l) => l.length), 1);
  assert.equal(arka.cagrilar({ komut: 'guncelle_kur' }).length, 1);
  await s.click('.mn-guncel.soru .evet');
  await arka.bekle(() => arka.cagrilar({ komut: 'guncelle_kur' }).length === 2);
  await s.waitForSelector('.mn-guncel:not(.soru)');

  // Downloading: no reaction to clicks, a fill of at least 2 %, then the install text.
  const tablo = [
    [0, ['İndiriliyor…', '%0'], '2%'],
    [504, ['İndiriliyor…', '%50'], '50%'],
    [995, ['Kuruluyor, yeniden açılacak…', ''], '100%'],
  ];
  for (const [iniyor, yazilar, dolu] of tablo) {
    await yay(s, { ...guncel, guncelleme: { ...guncel.guncelleme, iniyor } });
    assert.deepEqual(await metinler(s, '.mn-guncel > .metin, .mn-guncel > .sag'), yazilar, String(iniyor));
    assert.equal(await s.$eval('.mn-guncel .dolu', (e) => e.style.width), dolu);
    assert.equal(await s.$eval('.mn-guncel', (e) => e.disabled), true);
  }
  await s.click('.mn-guncel', { force: true });
  await s.waitForTimeout(100);
  assert.equal(arka.cagrilar({ komut: 'guncelle_kur' }).length, 2);
  await temizOlmali(s);
  await s.kapat();
});

test('her gösterim içeriği baştan kurar: açık soru kapanır, giriş yeniden oynar; pencere içeriğe uyar', async () => {
  const s = await ac();
  await yay(s, durumOrnegi({ guncelleme: guncellemeDurumu({ surum: '0.2.0' }), baglilar: [oturum1()] }));
  await s.click('.mn-guncel');
  await s.waitForSelector('.mn-guncel.soru');
  await s.$eval('.mn', (e) => {
    e.__eski = true;
  });
  const boyutlar = () => arka.islemler({ islem: 'window|set_size' }).map((i) => i.args);
  const yukseklik = () => s.$eval('.mn', (e) => Math.ceil(e.getBoundingClientRect().height));

  arka.yay('menu-acildi', null);
  await s.waitForSelector('.mn-guncel:not(.soru)');
  assert.equal(await s.$eval('.mn', (e) => e.__eski ?? false), false);
  // The window takes the new content's height.
  const h1 = await yukseklik();
  await arka.bekle(() => boyutlar().at(-1)?.yukseklik === h1);
  assert.deepEqual(boyutlar().at(-1), { genislik: 380, yukseklik: h1 });

  // A session added while the panel is open makes the window taller, never cutting a card off.
  await yay(s, durumOrnegi({ guncelleme: guncellemeDurumu({ surum: '0.2.0' }), baglilar: [oturum1(), oturum2()] }));
  const h2 = await yukseklik();
  assert.ok(h2 > h1, `${h2} > ${h1}`);
  await arka.bekle(() => boyutlar().at(-1)?.yukseklik === h2);
  assert.ok(boyutlar().every((b) => b.genislik === 380 && b.yukseklik > 0));
  // The panel never shows its own window.
  assert.deepEqual(arka.islemler({ islem: 'window|show' }), []);
  await temizOlmali(s);
  await s.kapat();
});

test('boyut ayarlanamazsa yok sayılır ve bir sonraki değişiklikte yeniden denenir', async () => {
  arka.islem('window|set_size', { hata: 'olmadı' });
  const s = await ac();
  await arka.bekle(() => arka.islemler({ islem: 'window|set_size' }).length >= 1);
  const once = arka.islemler({ islem: 'window|set_size' }).length;
  await yay(s, durumOrnegi({ baglilar: [oturum1()] }));
  // Tried again with the new content's height.
  const h = await s.$eval('.mn', (e) => Math.ceil(e.getBoundingClientRect().height));
  await arka.bekle(() => arka.islemler({ islem: 'window|set_size' }).slice(once).some((i) => i.args.yukseklik === h));
  await temizOlmali(s);
  await s.kapat();
});

test('bırakılan dosyalar işaretçinin altındaki cihaza, başka yerde ilk oturuma gider', async () => {
  // Physical pixels at a device pixel ratio of 1.5.
  const s = await ac({ olcek: 1.5 });
  await yay(s, durumOrnegi({ cihazlar: [ipad(), tab()], baglilar: [oturum1(), oturum2()] }));
  const yollar = ['/home/k/a.pdf', '/home/k/b c.png'];
  const fiziksel = async (secici) => {
    const k = await s.$eval(secici, (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    return { x: k.x * 1.5, y: k.y * 1.5 };
  };
  const surukle = (tur, konum) => arka.yay('masaustu:surukle', { tur, yollar, konum }, 'menu');

  const tablo = [
    // where, target
    [`.mn-kart[data-acik="${anahtar(2)}"] .mn-olcumler`, anahtar(2)],
    [`.mn-kart[data-acik="${anahtar(1)}"] .mn-kart-ust`, anahtar(1)],
    ['.mn-baslik', anahtar(1)],
    ['.mn-alt', anahtar(1)],
  ];
  for (const [secici, hedef] of tablo) {
    const konum = await fiziksel(secici);
    await surukle('gir', konum);
    await s.waitForSelector('.mn.surukle .mn-birak');
    assert.equal(await metin(s, '.mn-birak'), 'Tablete göndermek için bırakın');
    await surukle('uzerinde', konum);
    const once = arka.cagrilar({ komut: 'dosya_gonder' }).length;
    await surukle('birak', konum);
    await arka.bekle(() => arka.cagrilar({ komut: 'dosya_gonder' }).length === once + 1);
    assert.deepEqual(arka.cagrilar({ komut: 'dosya_gonder' }).at(-1).args, { acik: hedef, yollar }, secici);
    await s.waitForSelector('.mn:not(.surukle)');
    assert.equal(await s.$$eval('.mn-birak', (l) => l.length), 0);
  }

  // Leaving ends the drag; with nothing connected a drag shows nothing and a drop sends nothing.
  await surukle('gir', { x: 30, y: 30 });
  await s.waitForSelector('.mn.surukle');
  await surukle('ayril', { x: 0, y: 0 });
  await s.waitForSelector('.mn:not(.surukle)');
  const bagsiz = durumOrnegi({ cihazlar: [ipad(), tab()] });
  await yay(s, bagsiz);
  await surukle('gir', { x: 300, y: 450 });
  // The next status comes after the drag on the same stream: once it shows, the drag was heard.
  await yay(s, bagsiz);
  assert.equal(await s.$$eval('.mn.surukle, .mn-birak', (l) => l.length), 0);
  await surukle('birak', { x: 300, y: 450 });
  await s.waitForTimeout(150);
  assert.equal(await s.$$eval('.mn.surukle, .mn-birak', (l) => l.length), 0);
  assert.equal(arka.cagrilar({ komut: 'dosya_gonder' }).length, tablo.length);
  await temizOlmali(s);
  await s.kapat();
});

test('son bağlananlar: canlı olan önde, sonra en son bağlananlar; fazlası yığında', async () => {
  const s = await ac();
  const c = (n, ad, d = {}) => cihazBilgisi(n, { ad, tur: 'Android', ...d });
  const cihazlar = [
    c(4, 'Hiç Bir'),
    c(3, 'Dünkü', { son_baglanti: [AN - 86_400_000, 3600], tur: 'Windows' }),
    c(1, 'Canlı', { son_baglanti: [AN - 86_400_000 * 3, 60], tur: 'Ios' }),
    c(5, 'Hiç İki', { tur: 'Mac' }),
    c(2, 'Bu sabah', { son_baglanti: [AN - 3_600_000, 1500] }),
  ];
  await yay(s, durumOrnegi({ cihazlar, baglilar: [bagliCihaz(1)] }));
  assert.deepEqual(await metinler(s, '.mn-bolum > span'), ['Son bağlananlar', '5 cihaz']);
  assert.deepEqual(
    await s.$$eval('.mn-cihaz:not(.daha)', (l) =>
      l.map((b) => [b.querySelector('.ad').textContent, b.querySelector('.alt-yazi').textContent, Boolean(b.querySelector('.yesil-nokta'))]),
    ),
    [
      ['Canlı', 'Şu an bağlı', true],
      ['Bu sabah', 'Bugün 08:30 · 25 dk', false],
      ['Dünkü', 'Dün 09:30 · 1 sa 00 dk', false],
    ],
  );
  assert.deepEqual(await metinler(s, '.mn-cihaz.daha > span:not(.yigin)'), ['2 cihaz daha', 'Tümü']);
  assert.equal(await s.$$eval('.mn-cihaz.daha .yigin > .karo', (l) => l.length), 2);
  assert.equal(await s.$$eval('.mn-cihaz:not(.daha) .karo', (l) => l.map((k) => k.style.width).join()), '30px,30px,30px');

  // Three devices: no more row; one never connected reads so.
  await yay(s, durumOrnegi({ cihazlar: cihazlar.slice(0, 2).concat(c(6, 'Yeni')) }));
  assert.deepEqual(await metinler(s, '.mn-cihaz .alt-yazi'), ['Dün 09:30 · 1 sa 00 dk', 'Henüz bağlanmadı', 'Henüz bağlanmadı']);
  assert.equal(await s.$$eval('.mn-cihaz.daha', (l) => l.length), 0);
  await temizOlmali(s);
  await s.kapat();
});

test('kullanım şeridi ana makinenin üç toplamını yazar', async () => {
  const s = await ac();
  arka.durumYay(durumOrnegi({ kullanim: { bugun: 59, hafta: 7500, toplam: 90061 } }));
  await s.waitForFunction(() => document.querySelector('.mn-kullanim > div:last-child .deger')?.textContent === '25 sa 01 dk');
  assert.deepEqual(
    await s.$$eval('.mn-kullanim > div', (l) => l.map((d) => [d.querySelector('.etiket').textContent, d.querySelector('.deger').textContent])),
    [
      ['Bugün', '1 dk altı'],
      ['Bu hafta', '2 sa 05 dk'],
      ['Toplam', '25 sa 01 dk'],
    ],
  );
  await temizOlmali(s);
  await s.kapat();
});

test('her düğme kendi komutlarını gönderir; başarısız komut bir şey göstermez', async () => {
  const KOMUTLAR = ['pencere', 'menu_kapat', 'cik', 'ac', 'dosya_gonder', 'baglantiyi_kes', 'dosya_goster', 'guncelle_kur'];
  for (const k of KOMUTLAR) arka.komut(k, { hata: 'olmadı' });
  const s = await ac();
  const durum = durumOrnegi({
    cihazlar: [ipad()],
    baglilar: [oturum1()],
    dosya: dosyaDurumu({ an: AN + 1_000, yol: '/home/k/İndirilenler/rapor.pdf' }),
  });
  await yay(s, durum);
  const ayarlar = [
    ['pencere', { ad: 'ayarlar' }],
    ['menu_kapat', {}],
  ];
  const tablo = [
    ['.mn-ikon[aria-label="Cihaz Ekle"]', [['pencere', { ad: 'cihaz-ekle' }], ['menu_kapat', {}]]],
    ['.mn-ikon[aria-label="Ayarlar"]', ayarlar],
    ['.mn-ikon[aria-label="Ravez Oduvavi’den Çık"]', [['cik', {}]]],
    ['.mn-kisayollar > button:nth-child(1)', ayarlar],
    ['.mn-kisayollar > button:nth-child(2)', [['ac', { hedef: 'ekranlar' }], ['menu_kapat', {}]]],
    ['.mn-kisayollar > button:nth-child(3)', ayarlar],
    ['.mn-kart-dugmeler .ikincil', [['dosya_gonder', { acik: anahtar(1), yollar: null }]]],
    ['.mn-kart-dugmeler .mn-kes:not(.ikincil)', [['baglantiyi_kes', { acik: anahtar(1) }]]],
    ['.mn-dosya button', [['dosya_goster', { yol: '/home/k/İndirilenler/rapor.pdf' }]]],
    ['.mn-cihaz', ayarlar],
    ['.mn-surum', [['pencere', { ad: 'yenilikler' }], ['menu_kapat', {}]]],
  ];
  const cagrilar = () => arka.cagrilar().filter((c) => KOMUTLAR.includes(c.komut));
  for (const [secici, beklenen] of tablo) {
    const once = cagrilar().length;
    await s.click(secici);
    await arka.bekle(() => cagrilar().length >= once + beklenen.length);
    await s.waitForTimeout(50);
    assert.deepEqual(
      cagrilar()
        .slice(once)
        .map((c) => [c.komut, c.args]),
      beklenen,
      secici,
    );
  }
  assert.deepEqual(await metinler(s, '.mn-kisayollar span'), ['Diziliş', 'Ekranlar', 'Ayarlar']);

  // The empty card's and the error card's buttons.
  for (const [d, secici, etiket] of [
    [durumOrnegi(), '.mn-kart.bos .mn-ana-dugme', 'cihaz-ekle'],
    [durumOrnegi({ hata: 'UDP 7180 açılamadı' }), '.mn-kart.hata .mn-ana-dugme', 'ayarlar'],
  ]) {
    await yay(s, d);
    const once = cagrilar().length;
    await s.click(secici);
    await arka.bekle(() => cagrilar().length === once + 2);
    assert.deepEqual(
      cagrilar()
        .slice(once)
        .map((c) => [c.komut, c.args]),
      [['pencere', { ad: etiket }], ['menu_kapat', {}]],
    );
  }
  await temizOlmali(s);
  await s.kapat();
});

test('oturum kartının düğmelerinde klavye odağı beş vurguda, iki temada kartın üstünde görünür', async () => {
  for (const renkDuzeni of ['dark', 'light']) {
    const s = await ac({ renkDuzeni });
    for (const { ad, renk } of vurguRenkleri) {
      await yay(s, durumOrnegi({ cihazlar: [ipad()], baglilar: [oturum1({ kbit: 9100 })], uygulama: uygulamaAyari({ vurgu: renk }) }));
      await s.waitForFunction((r) => getComputedStyle(document.documentElement).getPropertyValue('--vurgu').trim() === r, renk);
      // The card's gradient runs from the accent to the accent mixed 80 % with #b03a00.
      const ac1 = onaltilik(renk);
      const uclar = [ac1, ac1.map((v, i) => 0.8 * v + 0.2 * [0xb0, 0x3a, 0x00][i])];
      // From the header's last button the keyboard goes on to the card's two buttons.
      await s.focus('.mn-baslik .mn-ikon:last-of-type');
      for (const [sinif, yazi] of [
        ['mn-kes ikincil', 'Dosya Gönder'],
        ['mn-kes', 'Bağlantıyı Kes'],
      ]) {
        await s.keyboard.press('Tab');
        assert.equal(await s.evaluate(() => document.activeElement?.textContent), yazi);
        const halka = await s.evaluate(() => {
          const e = document.activeElement;
          const st = getComputedStyle(e);
          return { sinif: e.className, gorunur: e.matches(':focus-visible'), bicim: st.outlineStyle, kalinlik: st.outlineWidth, renk: st.outlineColor };
        });
        assert.deepEqual([halka.sinif, halka.gorunur, halka.bicim, halka.kalinlik], [sinif, true, 'solid', '2px'], `${ad} ${yazi}`);
        const cizgi = rgb(halka.renk);
        for (const uc of uclar) {
          const k = karsitlik(cizgi, uc);
          assert.ok(k >= 3, `${renkDuzeni} ${ad} ${yazi}: ${halka.renk} on the card, contrast ${k.toFixed(2)}`);
        }
        const kart = await s.$eval('.mn-kart.bagli', (e) => {
          const r = e.getBoundingClientRect();
          return { x: r.x - 6, y: r.y - 6, width: r.width + 12, height: r.height + 12 };
        });
        const dugme = sinif === 'mn-kes' ? 'kes' : 'gonder';
        await s.screenshot({
          path: await ciktiYolu(`menu-odak-${ad.toLowerCase()}-${dugme}-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`),
          clip: kart,
        });
      }
    }
    await temizOlmali(s);
    await s.kapat();
  }
});

test('Tab paneli iki yönde de dolaşır: sondan ilke, ilkten sona; odak sayfadan çıkmaz; Escape paneli kapatır', async () => {
  const s = await ac();
  // The focused control by its accessible name, and whether the focus is still inside the card.
  const odak = () =>
    s.evaluate(() => {
      const e = document.activeElement;
      const icinde = Boolean(e?.closest('.mn'));
      return { ad: icinde ? e.getAttribute('aria-label') ?? e.textContent : null, gorunur: icinde && e.matches(':focus-visible') };
    });
  const tablo = [
    // why, snapshot, how the focus gets into the page before the first key
    ['a fresh host', durumOrnegi(), null],
    [
      'a live session with the update bar, the file row and recent devices',
      durumOrnegi({
        cihazlar: [ipad({ son_baglanti: [AN - 86_400_000, 4000] }), tab({ son_baglanti: [AN - 3_600_000, 1500] })],
        baglilar: [oturum1()],
        dosya: dosyaDurumu({ ad: 'rapor.pdf', gelen: false, bitti: false, binde: 420, cihaz: 'iPad Pro', an: AN }),
        guncelleme: guncellemeDurumu({ surum: '0.2.0' }),
      }),
      null,
    ],
    // A click below the last control leaves nothing after the point the browser would go on from.
    ['a click on the card below the footer', durumOrnegi({ baglilar: [oturum1()] }), 'alt'],
    // Escape closes the panel as a click elsewhere does, with the focus on no control too.
    ['Escape before any control has the focus', durumOrnegi({ baglilar: [oturum1()] }), 'Escape'],
  ];
  // Escape sends menu_kapat once, and nothing else; the focus stays where it was.
  const kacis = async (neden) => {
    const once = arka.cagrilar().length;
    const kapatmalar = arka.cagrilar({ komut: 'menu_kapat' }).length;
    const oncekiOdak = await odak();
    await s.keyboard.press('Escape');
    await arka.bekle(() => arka.cagrilar({ komut: 'menu_kapat' }).length > kapatmalar);
    await s.clock.runFor(50);
    assert.deepEqual(
      arka
        .cagrilar()
        .slice(once)
        .map((c) => [c.komut, c.args]),
      [['menu_kapat', {}]],
      `${neden}: Escape`,
    );
    assert.deepEqual(await odak(), oncekiOdak, `${neden}: Escape`);
  };
  for (const [neden, durum, tikla] of tablo) {
    await yay(s, durum);
    const sira = await s.$$eval('.mn button:not(:disabled)', (l) => l.map((e) => e.getAttribute('aria-label') ?? e.textContent));
    assert.ok(sira.length >= 5, neden);
    await s.evaluate(() => document.activeElement?.blur());
    if (tikla === 'alt') {
      const r = await s.$eval('.mn', (e) => e.getBoundingClientRect().toJSON());
      await s.mouse.click(r.x + r.width / 2, r.y + r.height - 6);
    } else if (tikla === 'Escape') await kacis(neden);
    const ileri = [];
    for (let i = 0; i <= sira.length; i++) {
      await s.keyboard.press('Tab');
      ileri.push(await odak());
    }
    assert.deepEqual(ileri.map((o) => o.ad), [...sira, sira[0]], `${neden}: Tab`);
    const geri = [];
    for (let i = 0; i <= sira.length; i++) {
      await s.keyboard.press('Shift+Tab');
      geri.push(await odak());
    }
    assert.deepEqual(geri.map((o) => o.ad), [...sira].reverse().concat(sira.at(-1)), `${neden}: Shift+Tab`);
    // The ring shows on the control the focus went round to.
    assert.ok([ileri.at(-1), geri.at(-1)].every((o) => o.gorunur), neden);
    await kacis(`${neden}, on a control`);
  }
  await temizOlmali(s);
  await s.kapat();
});

test('süre, gecikme ve akış değerleri kuralların her biçiminde hücresine sığar; dört hücre eşit kalır', async () => {
  // Every shape each rule gives, up to the largest the status can carry: a start at 0 ms for the
  // clock, the largest 32-bit figures for the latency and the rate.
  const saniyeler = [0, 599, 3599, 35_999, 36_000, 359_999, 360_000, 3_599_999, 3_600_000, 35_999_999, 36_000_000, 359_999_999, 360_000_000];
  const gecikmeler = [0, 1, 999, 1000, 9999, 10_000, 999_999, 1_000_000, 99_999_999, 100_000_000, 999_999_999, 4_294_967_295];
  const hizlar = [0, 50, 8000, 9100, 9960, 10_000, 60_000, 99_499, 999_499, 999_500, 9_999_499, 99_999_499, 999_999_499, 4_294_967_295];
  const satirSayisi = Math.max(saniyeler.length, gecikmeler.length, hizlar.length) + 1;
  // Row i takes each list's i-th value, or its last: the longest values also meet each other.
  const satir = (P, i) => {
    const al = (l) => l[Math.min(i, l.length - 1)];
    return { baslangic: i === satirSayisi - 1 ? 0 : P - al(saniyeler) * 1000, rtt_ms: al(gecikmeler), kbit: al(hizlar) };
  };
  for (const renkDuzeni of ['dark', 'light']) {
    const s = await ac({ renkDuzeni });
    // The panel's clock reads P from this showing on and stands still.
    const P = await durdur(s);
    arka.yay('menu-acildi', null);
    for (const [bicim, baglilar] of [
      ['tek', (d) => [oturum1(d)]],
      ['kucuk', (d) => [oturum1(d), oturum2(d)]],
    ])
      for (let i = 0; i < satirSayisi; i++) {
        const d = satir(P, i);
        await yay(s, durumOrnegi({ cihazlar: [ipad(), tab()], baglilar: baglilar(d) }));
        const kartlar = await s.$$eval('.mn-olcumler', (l) =>
          l.map((o) =>
            [...o.children].map((h) => {
              const deger = h.querySelector('.deger');
              const sag = h.getBoundingClientRect().right - parseFloat(getComputedStyle(h).paddingRight);
              return {
                yazi: deger.textContent,
                tasma: deger.scrollWidth - deger.clientWidth,
                parcalar: [deger, ...deger.querySelectorAll('*')].every((e) => e.getBoundingClientRect().right <= sag + 0.5),
                genislik: h.getBoundingClientRect().width,
              };
            }),
          ),
        );
        const beklenen = olcumYazilari(oturum1(d), P).map(([, yazi]) => yazi);
        for (const hucreler of kartlar) {
          const neden = `${bicim} ${beklenen.join(' | ')}`;
          assert.deepEqual(hucreler.map((h) => h.yazi), beklenen, neden);
          for (const h of hucreler) assert.ok(h.tasma <= 0 && h.parcalar, `${neden}: ${h.yazi} is cut by ${h.tasma} px`);
          const genislikler = hucreler.map((h) => h.genislik);
          assert.ok(Math.max(...genislikler) - Math.min(...genislikler) < 0.5, `${neden}: cells ${genislikler}`);
        }
        // For a person to look at: ordinary figures, numbers set smaller step by step, the largest.
        if (bicim === 'tek' && [1, 4, 8, satirSayisi - 1].includes(i)) {
          const kart = await s.$eval('.mn-kart.bagli', (e) => {
            const r = e.getBoundingClientRect();
            return { x: r.x, y: r.y, width: r.width, height: r.height };
          });
          await s.screenshot({ path: await ciktiYolu(`menu-olcumler-${i}-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`), clip: kart });
        }
      }
    await temizOlmali(s);
    await s.kapat();
  }
});

test('başlıktaki ürün işareti karosunun içine sığar', async () => {
  const s = await ac();
  for (const durum of [durumOrnegi(), durumOrnegi({ cihazlar: [ipad()], baglilar: [oturum1()], bagli: oturum1() })]) {
    await yay(s, durum);
    const { karo, isaret } = await s.$eval('.mn-logo', (e) => {
      const r = e.getBoundingClientRect();
      const i = e.querySelector('svg').getBoundingClientRect();
      // The tile's inside, within its border.
      return {
        karo: { sol: r.left + e.clientLeft, ust: r.top + e.clientTop, sag: r.left + e.clientLeft + e.clientWidth, alt: r.top + e.clientTop + e.clientHeight },
        isaret: { sol: i.left, ust: i.top, sag: i.right, alt: i.bottom },
      };
    });
    assert.ok(
      isaret.sol >= karo.sol && isaret.ust >= karo.ust && isaret.sag <= karo.sag && isaret.alt <= karo.alt,
      `mark ${JSON.stringify(isaret)} in tile ${JSON.stringify(karo)}`,
    );
  }
  await temizOlmali(s);
  await s.kapat();
});

test('tepsi paneli iki temada canlı oturum, güncelleme ve süren dosya ile görüntülenir', async () => {
  const durumlar = [
    [
      'tek',
      durumOrnegi({
        cihazlar: [
          ipad({ son_baglanti: [AN - 86_400_000, 4000] }),
          tab({ son_baglanti: [AN - 3_600_000, 1500] }),
          cihazBilgisi(3, { ad: 'Eski Mac', tur: 'Mac' }),
          cihazBilgisi(4, { ad: 'Surface', tur: 'Windows' }),
        ],
        baglilar: [oturum1({ baslangic: AN - 754_000, kbit: 18400, pil: [64, true] })],
        onay: onayTeklifi(),
        dosya: dosyaDurumu({ ad: 'Sunum taslağı (son hâli).pdf', gelen: false, bitti: false, binde: 420, cihaz: 'iPad Pro', an: AN }),
        guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: 'Daha hızlı bağlantı' }),
        kullanim: { bugun: 754, hafta: 16_200, toplam: 90_061 },
        ag: { anahtar: '192.168.1', ad: 'Ev' },
      }),
    ],
    [
      'iki',
      durumOrnegi({
        cihazlar: [ipad(), tab()],
        baglilar: [oturum1({ pil: [15, false], tasarruf: true }), oturum2({ kip: 'Dokunmatik', pil: null })],
        dosya: dosyaDurumu({ hata: 'disk dolu', an: AN }),
        guncelleme: guncellemeDurumu({ surum: '0.2.0', iniyor: 420 }),
      }),
    ],
    ['bos', durumOrnegi({ cihazlar: [ipad()], uygulama: uygulamaAyari({ ag_gorunur: false }) })],
  ];
  for (const renkDuzeni of ['dark', 'light'])
    for (const [ad, durum] of durumlar) {
      arka.komut('durum', { deger: durum });
      const s = await ac({ renkDuzeni });
      await s.evaluate(() => document.fonts.ready);
      const kutu = await s.$eval('.mn', (e) => e.getBoundingClientRect().height);
      await s.setViewportSize({ width: 380, height: Math.ceil(kutu) });
      await s.screenshot({ path: await ciktiYolu(`menu-${ad}-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`), omitBackground: true });
      await temizOlmali(s);
      await s.kapat();
    }
});
