// The add-device window in Chromium against the fake back end: the view from every snapshot on,
// the code boxes and the countdown, pairing held open, the answers with the code shown, the name
// editor, the focus, the texts, and screenshots of its views in both themes.
import { beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  bagliCihaz,
  cihazAyari,
  cihazBilgisi,
  durumOrnegi,
  onayTeklifi,
  uygulamaAyari,
} from './destek/durum_ornegi.mjs';
import { arkaliDuzen } from './destek/duzen.mjs';
import { ciktiYolu, temizOlmali } from './destek/tarayici.mjs';

const duzen = arkaliDuzen(() => durumOrnegi({ cihazlar: [cihazBilgisi(1, { ad: 'Eski iPad' })] }));
let tarayici;
let arka;
beforeEach(() => ({ tarayici, arka } = duzen));

async function ac(secenek = {}) {
  const p = await arka.pencere('cihaz-ekle');
  const s = await tarayici.sayfa(p.adres, { etiket: 'cihaz-ekle', ...secenek });
  await s.waitForSelector('.ce > .ce-ust + *');
  // This page's pairing request is in (turning pairing on clears a refusal and pushes the status),
  // and the effects of its first snapshot, which fix the devices known, have run: the page asks to
  // be shown a frame after them.
  const bununki = (liste) => liste.some((x) => x.kimlik === p.kimlik);
  await arka.bekle(() => bununki(arka.cagrilar({ komut: 'eslesme' })) && bununki(arka.islemler({ islem: 'window|show' })));
  return s;
}

const metin = (s, secici) => s.textContent(secici);
const metinler = (s, secici) => s.$$eval(secici, (l) => l.map((e) => e.textContent));

// The view on the page: which of the three, and its heading.
async function gorunum(s) {
  return s.evaluate(() => {
    const h1 = document.querySelector('.ce h1')?.textContent ?? null;
    if (document.querySelector('.ce-onay')) return ['onay', h1];
    if (document.querySelector('.ce-eklendi')) return ['eklendi', h1];
    if (document.querySelector('.ce-radar')) return ['bekleme', h1];
    return [null, h1];
  });
}

// Pushes a snapshot and waits for the view it must bring. Each snapshot carries a shown name of its
// own, which the waiting view prints, so an unchanged view is known to come from this snapshot.
let sayac = 0;
async function yayVeBekle(s, durum, beklenen, neden) {
  const ad = `PC-${++sayac}`;
  arka.durumYay({ ...durum, ad });
  await s.waitForFunction(
    ([[g, h], ad]) => {
      const sinif = { onay: '.ce-onay', eklendi: '.ce-eklendi', bekleme: '.ce-radar' }[g];
      if (g === 'bekleme' && document.querySelector('.ce-ad .ad')?.textContent !== ad) return false;
      return document.querySelector(sinif) && document.querySelector('.ce h1')?.textContent === h;
    },
    [beklenen, ad],
  );
  assert.deepEqual(await gorunum(s), beklenen, neden);
}

const eski = cihazBilgisi(1, { ad: 'Eski iPad' });
const yeni = (n, ad, d = {}) => cihazBilgisi(n, { ad, tur: 'Android', ...d });

test('görünüm ilk anlık görüntüden başlayarak her durumdan seçilir', async () => {
  const s = await ac();
  assert.deepEqual(await gorunum(s), ['bekleme', 'Cihaz Ekle']);
  const adimlar = [
    // why, snapshot, view and heading
    ['the known device forgotten', durumOrnegi({ cihazlar: [] }), ['bekleme', 'Cihaz Ekle']],
    ['and paired again: it was known at the first snapshot', durumOrnegi({ cihazlar: [eski] }), ['bekleme', 'Cihaz Ekle']],
    ['a request with the code', durumOrnegi({ cihazlar: [eski], onay: onayTeklifi() }), ['onay', 'Yeni Tablet']],
    [
      'a request wins over a new device',
      durumOrnegi({ cihazlar: [eski, yeni(2, 'Yeni Tablet')], onay: onayTeklifi() }),
      ['onay', 'Yeni Tablet'],
    ],
    ['refused or timed out', durumOrnegi({ cihazlar: [eski], son_ret: 'onaylanmadı' }), ['bekleme', 'Cihaz Ekle']],
    [
      'approved: the first new device in list order',
      durumOrnegi({ cihazlar: [eski, yeni(3, 'Üçüncü'), yeni(2, 'Yeni Tablet')] }),
      ['eklendi', 'Üçüncü'],
    ],
  ];
  for (const [neden, durum, beklenen] of adimlar) {
    await yayVeBekle(s, durum, beklenen, neden);
  }
  assert.equal(arka.cagrilar({ komut: 'eslesme' }).length, 1);

  // "Başka Cihaz Ekle": waiting again, pairing on again once, and the devices added so far are known.
  await s.click('text=Başka Cihaz Ekle');
  await s.waitForSelector('.ce-radar');
  await arka.bekle(() => arka.cagrilar({ komut: 'eslesme' }).length === 2);
  await yayVeBekle(s, arka.durum, ['bekleme', 'Cihaz Ekle'], 'the added device is known now');
  await yayVeBekle(
    s,
    durumOrnegi({ cihazlar: [eski, yeni(3, 'Üçüncü'), yeni(2, 'Yeni Tablet'), yeni(4, 'Dördüncü')] }),
    ['eklendi', 'Dördüncü'],
  );
  assert.deepEqual(
    arka.cagrilar({ komut: 'eslesme' }).map((c) => c.args),
    [{ acik: true }, { acik: true }],
  );
  await temizOlmali(s);
  await s.kapat();
});

test('ilk anlık görüntüden önce hiçbir şey çizilmez; eşleşme açılışta bir kez açılır, kapatınca pencere kapanır', async () => {
  // The first snapshot waits until the test lets it go; pairing answers without pushing one.
  arka.komut('eslesme', { deger: null });
  const birak = arka.beklet('durum');
  const p = await arka.pencere('cihaz-ekle');
  const s = await tarayici.sayfa(p.adres, { etiket: 'cihaz-ekle' });
  await arka.bekle(() => arka.cagrilar({ komut: 'eslesme' }).length === 1 && arka.cagrilar({ komut: 'durum' }).length === 1);
  assert.equal(await s.evaluate(() => document.getElementById('root').childElementCount), 0);
  assert.deepEqual(arka.islemler({ islem: 'window|show' }), []);
  birak();
  await s.waitForSelector('.ce-radar');
  assert.deepEqual(arka.cagrilar({ komut: 'eslesme' })[0].args, { acik: true });
  await s.click('.ce-alt >> text=Kapat');
  await arka.bekle(() => arka.islemler({ islem: 'window|close' }).length === 1);
  // The page never closes pairing itself: the shell does when the window is gone.
  assert.deepEqual(
    arka.cagrilar({ komut: 'eslesme' }).map((c) => c.args.acik),
    [true],
  );
  await temizOlmali(s);
  await s.kapat();
});

test('onay görünümü: metinler, kod kutuları, odak ve gösterilen kodla yanıt', async () => {
  const tablo = [
    // request, its line
    [onayTeklifi(), 'Android tablet · 192.168.1.30'],
    [onayTeklifi({ tur: 'Ios', adres: '' }), 'iPad · USB kablosu'],
    [onayTeklifi({ tur: 'Harmony' }), 'HarmonyOS tablet · 192.168.1.30'],
    [onayTeklifi({ tur: 'Diger', adres: 'fe80::1' }), 'Cihaz · fe80::1'],
  ];
  const s = await ac();
  for (const [onay, satir] of tablo) {
    arka.durumYay((d) => ({ ...d, onay: null }));
    await s.waitForSelector('.ce-radar');
    arka.durumYay((d) => ({ ...d, onay }));
    await s.waitForSelector('.ce-onay');
    assert.equal(await metin(s, '.ce-kaynak'), satir);
  }
  assert.equal(await metin(s, '.ce-yeni'), 'Yeni cihaz bağlanmak istiyor');
  assert.equal(await s.getAttribute('.ce-onay h1', 'title'), 'Yeni Tablet');
  assert.deepEqual(await metinler(s, '.ce-onay > p:not(.ce-kaynak)'), [
    'Bu kod Yeni Tablet ekranındakiyle aynıysa onaylayın. Aynı değilse ya da bu cihazı tanımıyorsanız reddedin.',
  ]);
  assert.equal(
    await metin(s, '.ce-not'),
    'Onaylarsanız bu cihaz sonraki bağlantılarda sormadan bağlanır ve bu bilgisayarı fare ve klavyeyle kullanabilir.',
  );
  assert.deepEqual(await metinler(s, '.ce-alt button'), ['Reddet', 'Onayla']);
  assert.deepEqual(await s.$eval('.ce-alt', (e) => [...e.children].map((b) => b.className)), [
    'ce-dugme genis',
    'ce-dugme ana genis',
  ]);

  // The code: six boxes and a separator, one image for assistive technology, staggered entries.
  assert.equal(await s.getAttribute('.ce-haneler', 'role'), 'img');
  assert.equal(await s.getAttribute('.ce-haneler', 'aria-label'), 'Eşleşme kodu 123 456');
  const kutular = await s.$$eval('.ce-haneler > *', (l) => l.map((e) => [e.className, e.textContent, e.style.animationDelay]));
  assert.deepEqual(kutular, [
    ['hane', '1', '100ms'],
    ['hane', '2', '160ms'],
    ['hane', '3', '220ms'],
    ['ayrac', '', ''],
    ['hane', '4', '340ms'],
    ['hane', '5', '400ms'],
    ['hane', '6', '460ms'],
  ]);

  // "Onayla" holds the focus; each answer carries the code on the screen.
  assert.equal(await s.evaluate(() => document.activeElement?.textContent), 'Onayla');
  arka.komut('onay_yanit', { deger: null });
  await s.keyboard.press('Enter');
  await arka.bekle(() => arka.cagrilar({ komut: 'onay_yanit' }).length === 1);
  await s.click('.ce-alt .ce-dugme:not(.ana)');
  await arka.bekle(() => arka.cagrilar({ komut: 'onay_yanit' }).length === 2);
  assert.deepEqual(
    arka.cagrilar({ komut: 'onay_yanit' }).map((c) => c.args),
    [
      { kabul: true, kod: '123 456' },
      { kabul: false, kod: '123 456' },
    ],
  );
  await temizOlmali(s);
  await s.kapat();
});

test('geri sayım çubuğu kodun ilk gösterildiği andan bitişe kadar sürer; aynı kod yeniden başlatmaz', async () => {
  const s = await ac({ hareket: 'no-preference' });
  // The page's clock stops at P, a whole second ahead of where it is.
  const P = Math.ceil((await s.evaluate(() => Date.now())) / 1000) * 1000 + 1000;
  await s.clock.pauseAt(P);
  const cubuk = () =>
    s.$eval('.ce-sure > span', (e) => {
      e.__isaret ??= Math.random();
      return { sure: e.style.animationDuration, isaret: e.__isaret };
    });
  arka.durumYay((d) => ({ ...d, onay: onayTeklifi({ bitis: P + 60_000 }) }));
  await s.waitForSelector('.ce-sure > span');
  const ilk = await cubuk();
  assert.equal(ilk.sure, '60000ms');
  // A later snapshot of the same request keeps the running bar.
  await s.clock.runFor(10_000);
  arka.durumYay((d) => ({ ...d, onay: { ...d.onay, ad: 'Yeni Tablet 2' } }));
  await s.waitForFunction(() => document.querySelector('.ce h1').textContent === 'Yeni Tablet 2');
  assert.deepEqual(await cubuk(), ilk);
  // Another code starts it again, from what is left of its own wait.
  arka.durumYay((d) => ({ ...d, onay: onayTeklifi({ kod: '654 321', bitis: P + 40_000 }) }));
  await s.waitForSelector('[aria-label="Eşleşme kodu 654 321"]');
  const ikinci = await cubuk();
  assert.equal(ikinci.sure, '30000ms');
  assert.notEqual(ikinci.isaret, ilk.isaret);
  // A deadline already past: the bar is empty at once.
  arka.durumYay((d) => ({ ...d, onay: onayTeklifi({ kod: '111 222', bitis: P }) }));
  await s.waitForSelector('[aria-label="Eşleşme kodu 111 222"]');
  assert.equal((await cubuk()).sure, '0ms');
  assert.equal(await s.$eval('.ce-sure > span', (e) => e.getBoundingClientRect().width), 0);
  await temizOlmali(s);
  await s.kapat();
});

test('bekleme görünümü: metinler, ret ve başlatma hatası sırasıyla', async () => {
  arka.durumYay((d) => ({ ...d, uygulama: uygulamaAyari({ ad: 'Çalışma Masası' }), ad: 'Çalışma Masası' }));
  const s = await ac();
  await s.waitForFunction(() => document.querySelector('.ce-ad .ad')?.textContent === 'Çalışma Masası');
  assert.equal(await metin(s, '.ce h1'), 'Cihaz Ekle');
  assert.equal(await metin(s, '.ce-govde > p'), 'Bu pencere açıkken yeni cihazlar bu bilgisayara bağlanabilir.');
  assert.equal(await metin(s, '.ce-etiket'), 'Cihazın listesinde bu adı seçin');
  assert.equal(await s.$eval('.ce-etiket', (e) => getComputedStyle(e).textTransform), 'uppercase');
  assert.equal(await s.getAttribute('.ce-ad', 'aria-label'), 'Çalışma Masası. Adı değiştir');
  assert.deepEqual(await metinler(s, '.ce-adimlar > div > span:last-child'), [
    'Cihazda Ravez Oduvavi’i açın',
    'Listeden Çalışma Masası adını seçin',
    'İki ekrandaki kodu karşılaştırıp onaylayın',
  ]);
  assert.deepEqual(await metinler(s, '.ce-adimlar .sira'), ['1', '2', '3']);
  assert.equal(await metin(s, '.ce-adimlar b'), 'Çalışma Masası');
  assert.equal(await s.getAttribute('.ce-radar', 'aria-hidden'), 'true');
  assert.deepEqual(await metinler(s, '.ce-alt > *'), ['Yeni cihaz bekleniyor', 'Kapat']);
  assert.deepEqual(await metinler(s, '.ce-ret'), []);

  arka.durumYay((d) => ({ ...d, son_ret: 'onaylanmadı', hata: 'UDP 7180 açılamadı' }));
  await s.waitForSelector('.ce-ret');
  assert.deepEqual(await metinler(s, '.ce-ret'), [
    'Eşleşme tamamlanmadı: onaylanmadı',
    'Ravez Oduvavi başlatılamadı: UDP 7180 açılamadı',
  ]);
  await temizOlmali(s);
  await s.kapat();
});

test('eklendi görünümü: kart alt satırı, bağlı rozeti ve ayarları açma', async () => {
  const tablo = [
    // device, sub-line
    [{ tur: 'Ios', panel: null, ayar: cihazAyari({ yerlesim: 'Sag' }) }, 'iPad · bilgisayarın sağında'],
    [{ tur: 'Ios', panel: [2732, 2048, 0, 264], ayar: cihazAyari({ yerlesim: 'Sag' }) }, 'iPad · 2732 × 2048 · bilgisayarın sağında'],
    [
      { tur: 'Ios', panel: [2732, 2048, 120, 264], ayar: cihazAyari({ yerlesim: 'Sag' }) },
      'iPad · 2732 × 2048, 120 Hz · bilgisayarın sağında',
    ],
    [{ tur: 'Android', panel: null, ayar: cihazAyari({ yerlesim: 'Ust' }) }, 'Android · bilgisayarın üstünde'],
  ];
  const s = await ac();
  for (const [i, [alanlar, satir]] of tablo.entries()) {
    const cihaz = cihazBilgisi(10 + i, { ad: `Cihaz ${i}`, ...alanlar });
    arka.durumYay((d) => ({ ...d, cihazlar: [eski, cihaz] }));
    await s.waitForFunction((ad) => document.querySelector('.ce-eklendi h1')?.textContent === ad, `Cihaz ${i}`);
    assert.equal(await metin(s, '.ce-cihaz .alt-yazi'), satir);
    await s.click('text=Başka Cihaz Ekle');
    await s.waitForSelector('.ce-radar');
  }

  const ipad = cihazBilgisi(20, { ad: 'Salon iPad’i', tur: 'Ios' });
  arka.durumYay((d) => ({ ...d, cihazlar: [eski, ipad], baglilar: [bagliCihaz(20)], bagli: bagliCihaz(20) }));
  await s.waitForSelector('.ce-eklendi');
  assert.equal(await metin(s, '.ce-yeni.yesil'), 'Cihaz eklendi');
  assert.equal(await s.getAttribute('.ce-basari', 'aria-label'), 'Eklendi');
  assert.equal(await s.getAttribute('.ce-eklendi h1', 'title'), 'Salon iPad’i');
  assert.equal(
    await metin(s, '.ce-eklendi > p'),
    'Bu iPad artık bilgisayarın ikinci ekranı olabilir. Sonraki bağlantılarda onay istenmez.',
  );
  assert.equal(await metin(s, '.ce-rozet'), 'Bağlı');
  assert.deepEqual(await metinler(s, '.ce-alt button'), ['Başka Cihaz Ekle', 'Ayarlarını Aç']);

  await s.click('text=Ayarlarını Aç');
  await arka.bekle(() => arka.islemler({ islem: 'window|close' }).length === 1);
  assert.deepEqual(
    arka.cagrilar({ komut: 'pencere' }).map((c) => c.args),
    [{ ad: 'ayarlar' }],
  );
  // The settings window is asked for before this one goes.
  assert.ok(arka.cagrilar({ komut: 'pencere' })[0].zaman < arka.islemler({ islem: 'window|close' })[0].zaman);
  await temizOlmali(s);
  await s.kapat();
});

test('ad düzenleyici: noktalı virgül girmez, kırpılır, değişmeyen ad ve Escape bir şey göndermez, 64 karakter', async () => {
  const s = await ac();
  const yazilar = () => arka.cagrilar({ komut: 'uygulama_yaz' }).map((c) => c.args.ayar.ad);
  const duzenle = async () => {
    await s.click('button.ce-ad');
    await s.waitForSelector('.ce-ad.duzen input');
    assert.equal(await s.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Bu bilgisayarın adı');
  };

  await duzenle();
  assert.equal(await s.inputValue('.ce-ad input'), '');
  assert.equal(await s.getAttribute('.ce-ad input', 'placeholder'), 'MASAUSTU-1');
  assert.equal(await s.getAttribute('.ce-ad input', 'spellcheck'), 'false');
  await s.keyboard.type('  Ma;sa;  ');
  assert.equal(await s.inputValue('.ce-ad input'), '  Masa  ');
  await s.keyboard.press('Enter');
  await s.waitForFunction(() => document.querySelector('button.ce-ad .ad')?.textContent === 'Masa');
  assert.deepEqual(yazilar(), ['Masa']);
  // The whole record goes back with only the name replaced.
  assert.deepEqual(arka.cagrilar({ komut: 'uygulama_yaz' })[0].args.ayar, { ...uygulamaAyari(), ad: 'Masa' });

  // Unchanged, then Escape over a change: nothing is sent.
  await duzenle();
  assert.equal(await s.inputValue('.ce-ad input'), 'Masa');
  await s.keyboard.press('Enter');
  await s.waitForSelector('button.ce-ad');
  await duzenle();
  await s.keyboard.type(' Odası');
  await s.keyboard.press('Escape');
  await s.waitForSelector('button.ce-ad');
  assert.equal(await metin(s, 'button.ce-ad .ad'), 'Masa');

  // A 65th character cannot be typed; leaving the field commits.
  await duzenle();
  await s.fill('.ce-ad input', '');
  await s.keyboard.type('x'.repeat(70));
  assert.equal((await s.inputValue('.ce-ad input')).length, 64);
  await s.click('.ce h1');
  await s.waitForFunction(() => document.querySelector('button.ce-ad .ad')?.textContent === 'x'.repeat(64));
  assert.deepEqual(yazilar(), ['Masa', 'x'.repeat(64)]);

  // An empty name is sent too: the host then shows the system's name.
  await duzenle();
  await s.fill('.ce-ad input', '   ');
  await s.keyboard.press('Enter');
  await s.waitForFunction(() => document.querySelector('button.ce-ad .ad')?.textContent === 'MASAUSTU-1');
  assert.deepEqual(yazilar(), ['Masa', 'x'.repeat(64), '']);
  await temizOlmali(s);
  await s.kapat();
});

test('ad düzenleyici: Enter ve Escape odağı düzenleyiciyi açan düğmeye verir; başka yere tıklamak vermez', async () => {
  const s = await ac();
  const dugmede = () => s.waitForFunction(() => document.activeElement?.matches('button.ce-ad'));
  // Opened from the keyboard, left with Enter: the name is sent and the focus is on the button.
  await s.focus('button.ce-ad');
  await s.keyboard.press('Enter');
  await s.waitForSelector('.ce-ad.duzen input');
  await s.keyboard.type('Salon');
  await s.keyboard.press('Enter');
  await arka.bekle(() => arka.cagrilar({ komut: 'uygulama_yaz' }).length === 1);
  await dugmede();
  await s.waitForFunction(() => document.querySelector('button.ce-ad .ad')?.textContent === 'Salon');
  // Escape, from the button the focus is on.
  await s.keyboard.press('Enter');
  await s.waitForSelector('.ce-ad.duzen input');
  await s.keyboard.type(' Odası');
  await s.keyboard.press('Escape');
  await dugmede();
  // A click elsewhere keeps the focus where the click put it.
  await s.keyboard.press('Enter');
  await s.waitForSelector('.ce-ad.duzen input');
  await s.click('.ce h1');
  await s.waitForSelector('button.ce-ad');
  assert.equal(await s.evaluate(() => document.activeElement?.tagName), 'BODY');
  assert.equal(arka.cagrilar({ komut: 'uygulama_yaz' }).length, 1);
  await temizOlmali(s);
  await s.kapat();
});

test('başarısız komutlar hiçbir şey göstermez', async () => {
  for (const k of ['eslesme', 'onay_yanit', 'uygulama_yaz', 'pencere']) arka.komut(k, { hata: 'olmadı' });
  arka.durumYay((d) => ({ ...d, onay: onayTeklifi() }));
  const s = await ac();
  await s.click('.ce-alt .ce-dugme.ana');
  await arka.bekle(() => arka.cagrilar({ komut: 'onay_yanit' }).length === 1);
  // The failure went out before this snapshot: once the page shows it, it has had the failure too.
  arka.durumYay((d) => ({ ...d, onay: { ...d.onay, adres: '192.168.1.31' } }));
  await s.waitForFunction(() => document.querySelector('.ce-kaynak')?.textContent.endsWith('192.168.1.31'));
  assert.deepEqual(await gorunum(s), ['onay', 'Yeni Tablet']);
  await temizOlmali(s);
  await s.kapat();
});

test('cihaz ekleme penceresinin görünümleri iki temada görüntülenir', async () => {
  const kaydet = async (s, ad, renkDuzeni) => {
    await s.evaluate(() => document.fonts.ready);
    await s.screenshot({ path: await ciktiYolu(`cihaz-ekle-${ad}-${renkDuzeni === 'dark' ? 'koyu' : 'acik'}.png`) });
    await temizOlmali(s);
    await s.kapat();
  };
  for (const renkDuzeni of ['dark', 'light']) {
    // A pending approval while another tablet is live.
    arka.durumYay(durumOrnegi({ cihazlar: [eski], onay: onayTeklifi(), baglilar: [bagliCihaz(1)] }));
    let s = await ac({ renkDuzeni });
    await s.waitForSelector('.ce-onay');
    await kaydet(s, 'onay', renkDuzeni);

    // Waiting after a refusal. Pairing on clears the refusal, so it comes after this window's
    // pairing request (which `ac` waits for).
    arka.durumYay(durumOrnegi({ cihazlar: [eski] }));
    s = await ac({ renkDuzeni });
    arka.durumYay((d) => ({ ...d, son_ret: 'onaylanmadı' }));
    await s.waitForSelector('.ce-ret');
    await kaydet(s, 'bekleme', renkDuzeni);

    // Added: the first snapshot is without the device.
    s = await ac({ renkDuzeni });
    await s.waitForSelector('.ce-radar');
    arka.durumYay(
      durumOrnegi({
        cihazlar: [eski, cihazBilgisi(2, { ad: 'Salon iPad’i', ayar: cihazAyari({ yerlesim: 'Sag' }) })],
        baglilar: [bagliCihaz(2)],
      }),
    );
    await s.waitForSelector('.ce-eklendi');
    await kaydet(s, 'eklendi', renkDuzeni);
  }
});
