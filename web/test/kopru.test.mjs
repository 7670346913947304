// The page side of the bridge against a fake host that speaks the protocol.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kopruKur, satirBolucu, surukleAlaniMi } from '../src/kopru.js';

const SIR = 'ab'.repeat(32);

// A host that records every request and whose event streams the test writes to.
function sahteHost({ durumlar = {} } = {}) {
  const istekler = [];
  const akislar = [];
  const fetch = async (yol, secenek = {}) => {
    const istek = { yol, basliklar: secenek.headers, govde: secenek.body && JSON.parse(secenek.body) };
    istekler.push(istek);
    if (yol.startsWith('/_kopru/akis')) {
      let denetim;
      const body = new ReadableStream({ start: (c) => (denetim = c) });
      // `yaz` sends its lines in one chunk, as a read may get them.
      const yaz = (...j) => denetim.enqueue(new TextEncoder().encode(j.map((x) => JSON.stringify(x) + '\n').join('')));
      akislar.push({ yol, yaz, bitir: () => denetim.close() });
      return { status: 200, ok: true, body };
    }
    const durum = durumlar[istek.govde?.islem ?? istek.govde?.komut] ?? 202;
    return { status: durum, ok: durum < 300, text: async () => (durum === 202 ? '' : 'izin yok: ' + istek.govde.islem) };
  };
  return { istekler, akislar, fetch };
}

function kur(host, ek = {}) {
  const depo = new Map();
  const gecmis = [];
  const k = kopruKur({
    fetch: host.fetch,
    konum: { search: '?w=7', hash: '#' + SIR, pathname: '/' },
    depo: { setItem: (a, b) => depo.set(a, b), getItem: (a) => depo.get(a) ?? null },
    gecmis: { replaceState: (...a) => gecmis.push(a) },
    belge: { querySelector: () => ({ getAttribute: () => 'menu' }), addEventListener: () => {} },
    pencere: null,
    bekle: () => new Promise((t) => setTimeout(t, 1)),
    sayfa: 'sayfa12345',
    ...ek,
  });
  return { k, depo, gecmis };
}

const bosalt = () => new Promise((t) => setTimeout(t, 5));

test('sır adresten alınır, saklanır ve adres çubuğundan silinir; her istek pencereyi ve sırrı taşır', async () => {
  const host = sahteHost();
  const { k, depo, gecmis } = kur(host);
  assert.equal(depo.get('masaustu:sir:7'), SIR);
  assert.deepEqual(gecmis, [[null, '', '/?w=7']]);
  assert.equal(k.pencere.label, 'menu');
  k.invoke('durum');
  await bosalt();
  const b = host.istekler[0].basliklar;
  assert.equal(b['X-Kopru-Pencere'], '7');
  assert.equal(b['X-Kopru-Sir'], SIR);
  assert.equal(b['X-Kopru-Sayfa'], 'sayfa12345');
  assert.deepEqual(host.istekler[0].govde, { id: 1, komut: 'durum', args: {} });
  // A reload: no fragment any more, the secret comes from the tab's storage.
  const { k: yeniden } = kur(host, {
    konum: { search: '?w=7', hash: '', pathname: '/' },
    depo: { setItem: () => {}, getItem: () => SIR },
  });
  yeniden.invoke('durum');
  await bosalt();
  assert.equal(host.istekler.at(-1).basliklar['X-Kopru-Sir'], SIR);
});

test('yanıtlar kimliklerine göre sözleri çözer ya da metinle reddeder; olaylar sırayla gelir', async () => {
  const host = sahteHost();
  const { k } = kur(host);
  k.baslat();
  await bosalt();
  const a = k.invoke('yankila', { x: 1 });
  const b = k.invoke('unut', { acik: 'x' });
  const gelen = [];
  const dinleme = k.listen('durum', (e) => gelen.push(e.payload));
  await bosalt();
  const akis = host.akislar[0];
  akis.yaz({ sira: 1, tur: 'yanit', id: 3, tamam: true, deger: null });
  await dinleme;
  akis.yaz({ sira: 2, tur: 'olay', ad: 'durum', veri: { n: 1 } });
  akis.yaz({ sira: 3, tur: 'yanit', id: 2, tamam: false, hata: 'geçersiz cihaz anahtarı' });
  akis.yaz({ tur: 'nabiz' });
  akis.yaz({ sira: 4, tur: 'yanit', id: 1, tamam: true, deger: { x: 1 } });
  assert.deepEqual(await a, { x: 1 });
  await assert.rejects(b, (h) => h === 'geçersiz cihaz anahtarı');
  assert.deepEqual(gelen, [{ n: 1 }]);
});

test('kaydın yanıtıyla aynı parçada gelen olay da dinleyiciye ulaşır; reddedilen kayıt dinlemez', async () => {
  const host = sahteHost();
  const { k } = kur(host);
  k.baslat();
  await bosalt();
  const gelen = [];
  const dinleme = k.listen('durum', (e) => gelen.push(e.payload));
  await bosalt();
  const id = host.istekler.find((i) => i.govde?.islem === 'event|listen').govde.id;
  host.akislar[0].yaz({ sira: 1, tur: 'yanit', id, tamam: true, deger: null }, { sira: 2, tur: 'olay', ad: 'durum', veri: { n: 1 } });
  await dinleme;
  assert.deepEqual(gelen, [{ n: 1 }]);

  const red = k.listen('menu-acildi', () => gelen.push('menu'));
  await bosalt();
  const id2 = host.istekler.find((i) => i.govde?.islem === 'event|listen' && i.govde.args.olay === 'menu-acildi').govde.id;
  host.akislar[0].yaz({ sira: 3, tur: 'yanit', id: id2, tamam: false, hata: 'izin yok' });
  await assert.rejects(red, (h) => h === 'izin yok');
  host.akislar[0].yaz({ sira: 4, tur: 'olay', ad: 'menu-acildi', veri: null });
  await bosalt();
  assert.deepEqual(gelen, [{ n: 1 }]);
});

test('reddedilen işlem metniyle reddedilir', async () => {
  const { k } = kur(sahteHost({ durumlar: { 'window|show': 403 } }));
  await assert.rejects(k.pencere.show(), (h) => h === 'izin yok: window|show');
});

test('aynı olaya iki dinleyici tek kayıt yapar; sonuncusu gidince kayıt kalkar', async () => {
  const host = sahteHost();
  const { k } = kur(host);
  k.baslat();
  await bosalt();
  const p1 = k.listen('durum', () => {});
  const p2 = k.listen('durum', () => {});
  await bosalt();
  const kayitlar = () => host.istekler.filter((i) => i.govde?.islem?.startsWith('event|')).map((i) => i.govde.islem);
  assert.deepEqual(kayitlar(), ['event|listen']);
  const id = host.istekler.find((i) => i.govde?.islem === 'event|listen').govde.id;
  host.akislar[0].yaz({ sira: 1, tur: 'yanit', id, tamam: true, deger: null });
  const [birak1, birak2] = await Promise.all([p1, p2]);
  birak1();
  await bosalt();
  assert.deepEqual(kayitlar(), ['event|listen']);
  birak2();
  await bosalt();
  assert.deepEqual(kayitlar(), ['event|listen', 'event|unlisten']);
  assert.deepEqual(host.istekler.at(-1).govde.args, { olay: 'durum' });
});

test('kopan akış son alınan sırayla yeniden açılır; istekler alınanı bildirir', async () => {
  const host = sahteHost();
  const { k } = kur(host);
  k.baslat();
  await bosalt();
  host.akislar[0].yaz({ sira: 5, tur: 'olay', ad: 'x', veri: 1 });
  await bosalt();
  host.akislar[0].bitir();
  await bosalt();
  await bosalt();
  assert.equal(host.akislar.length, 2);
  assert.equal(host.akislar[1].yol, '/_kopru/akis?son=5');
  k.invoke('durum');
  await bosalt();
  assert.equal(host.istekler.at(-1).basliklar['X-Kopru-Alinan'], '5');
});

test('pencere istekleri tarayıcı penceresine uygulanır; sürükle bırak olayları çevrilir', async () => {
  const host = sahteHost();
  const yapilan = [];
  const siniflar = new Set();
  const { k } = kur(host, {
    belge: {
      querySelector: () => ({ getAttribute: () => 'menu' }),
      addEventListener: () => {},
      documentElement: { classList: { toggle: (ad, var_) => (var_ ? siniflar.add(ad) : siniflar.delete(ad)) } },
    },
    pencere: {
      devicePixelRatio: 2,
      close: () => yapilan.push('close'),
      focus: () => yapilan.push('focus'),
      resizeTo: (a, b) => yapilan.push(`resizeTo ${a} ${b}`),
      moveTo: (a, b) => yapilan.push(`moveTo ${a} ${b}`),
      addEventListener: () => {},
      screen: {},
    },
  });
  k.baslat();
  await bosalt();
  const birakmalar = [];
  const p = k.pencere.onDragDropEvent((e) => birakmalar.push(e.payload));
  await bosalt();
  const akis = host.akislar[0];
  const id = host.istekler.find((i) => i.govde?.islem === 'event|listen').govde.id;
  akis.yaz({ sira: 1, tur: 'yanit', id, tamam: true, deger: null });
  await p;
  akis.yaz({ sira: 2, tur: 'olay', ad: 'masaustu:surukle', veri: { tur: 'birak', yollar: ['/a'], konum: { x: 1, y: 2 } } });
  akis.yaz({ sira: 3, tur: 'pencere', islem: 'boyut', veri: { genislik: 380, yukseklik: 600.4 } });
  akis.yaz({ sira: 4, tur: 'pencere', islem: 'konum', veri: { x: 100, y: 50 } });
  akis.yaz({ sira: 5, tur: 'pencere', islem: 'odakla', veri: null });
  akis.yaz({ sira: 6, tur: 'pencere', islem: 'gorunurluk', veri: { gorunur: false } });
  await bosalt();
  assert.deepEqual([...siniflar], ['dinleniyor'], 'a hidden window rests');
  akis.yaz({ sira: 7, tur: 'pencere', islem: 'gorunurluk', veri: { gorunur: true } });
  await bosalt();
  assert.deepEqual([...siniflar], []);
  akis.yaz({ sira: 8, tur: 'pencere', islem: 'kapat', veri: null });
  await bosalt();
  assert.deepEqual(birakmalar, [{ type: 'drop', paths: ['/a'], position: { x: 1, y: 2 } }]);
  assert.deepEqual(yapilan, ['resizeTo 380 600', 'moveTo 50 25', 'focus', 'close']);
});

// A started page bridge whose animation frames the test runs; the rest reports the host has had.
async function kareliKopru() {
  const host = sahteHost();
  const kareler = [];
  const { k } = kur(host, { kare: (f) => kareler.push(f) });
  k.baslat();
  await bosalt();
  return {
    host,
    k,
    bildirimler: () => host.istekler.filter((i) => i.govde?.islem === 'sayfa|dinlendi').length,
    kareGecir: async () => {
      for (const f of kareler.splice(0)) f();
      await bosalt();
    },
  };
}

test('dinlenme izleyicilere değişince bildirilir; dinlenme üç kare sonra ana makineye söylenir', async () => {
  const { host, k, bildirimler, kareGecir } = await kareliKopru();
  const gorulen = [];
  k.dinlenmeyiIzle((d) => gorulen.push(d));
  const akis = host.akislar[0];
  // step: what the stream brings, the listener's calls so far, the reports after each of three frames
  const adimlar = [
    ['a hidden window rests', { gorunur: false }, [false, true], [0, 0, 1]],
    ['the same again changes nothing', { gorunur: false }, [false, true], [1, 1, 1]],
    ['shown', { gorunur: true }, [false, true, false], [1, 1, 1]],
    ['hidden again', { gorunur: false }, [false, true, false, true], [1, 1, 2]],
  ];
  let sira = 0;
  for (const [neden, veri, beklenen, kareKare] of adimlar) {
    akis.yaz({ sira: ++sira, tur: 'pencere', islem: 'gorunurluk', veri });
    await bosalt();
    assert.deepEqual(gorulen, beklenen, neden);
    for (const [i, n] of kareKare.entries()) {
      await kareGecir();
      assert.equal(bildirimler(), n, `${neden}: after frame ${i + 1}`);
    }
  }
});

test('içeriği henüz çizilmemiş sayfanın dinlenmesi içerik hazır olunca üç kare sonra söylenir', async () => {
  const { host, k, bildirimler, kareGecir } = await kareliKopru();
  let hazir;
  k.hazirligiBekle(new Promise((r) => (hazir = r)));
  host.akislar[0].yaz({ sira: 1, tur: 'pencere', islem: 'gorunurluk', veri: { gorunur: false } });
  await bosalt();
  for (let i = 0; i < 3; ++i) await kareGecir();
  assert.equal(bildirimler(), 0, 'its content not drawn yet');
  hazir();
  await bosalt();
  for (const n of [0, 0, 1]) {
    await kareGecir();
    assert.equal(bildirimler(), n);
  }
});

test('sürükleme şeridi yalnız kendisine birincil tuşla basılınca ve tıklanabilir değilse', () => {
  const oge = (etiket, oz = {}) => ({
    tagName: etiket,
    isContentEditable: false,
    getAttribute: (a) => oz[a] ?? null,
  });
  const serit = { 'data-surukleme-alani': 'true' };
  const durumlar = [
    [{ button: 0, target: oge('DIV', serit) }, true],
    [{ button: 2, target: oge('DIV', serit) }, false],
    [{ button: 0, target: oge('DIV', { 'data-surukleme-alani': 'false' }) }, false],
    [{ button: 0, target: oge('DIV') }, false],
    [{ button: 0, target: oge('BUTTON', serit) }, false],
    [{ button: 0, target: oge('A', serit) }, false],
    [{ button: 0, target: oge('INPUT', serit) }, false],
    [{ button: 0, target: oge('DIV', { ...serit, role: 'button' }) }, false],
    [{ button: 0, target: null }, false],
  ];
  for (const [olay, beklenen] of durumlar) assert.equal(surukleAlaniMi(olay), beklenen, JSON.stringify(olay));
});

test('satırlar parça sınırlarından bağımsız bölünür', () => {
  const satirlar = [];
  const bol = satirBolucu((s) => satirlar.push(s));
  for (const p of ['{"a":', '1}\n{"b"', ':2}\n\n', '{"c":3}']) bol(p);
  assert.deepEqual(satirlar, ['{"a":1}', '{"b":2}']);
  bol('\n');
  assert.deepEqual(satirlar, ['{"a":1}', '{"b":2}', '{"c":3}']);
});

test('akıştaki ret, isteğin kendi cevabından önce gelse de işlenmemiş ret sayılmaz', async () => {
  const host = sahteHost();
  let kapiyiAc;
  const kapi = new Promise((t) => (kapiyiAc = t));
  // The command's own reply (202) comes late, after its answer on the stream.
  const fetch = async (yol, secenek) => {
    const r = await host.fetch(yol, secenek);
    if (yol === '/_kopru/komut') await kapi;
    return r;
  };
  const { k } = kur(host, { fetch });
  const islenmemis = [];
  const dinle = (neden) => islenmemis.push(neden);
  process.on('unhandledRejection', dinle);
  try {
    k.baslat();
    await bosalt();
    const soz = k.invoke('unut', { acik: 'x' });
    await bosalt();
    host.akislar[0].yaz({ sira: 1, tur: 'yanit', id: 1, tamam: false, hata: 'geçersiz cihaz anahtarı' });
    await bosalt();
    kapiyiAc();
    await assert.rejects(soz, (h) => h === 'geçersiz cihaz anahtarı');
    await bosalt();
    assert.deepEqual(islenmemis, []);
  } finally {
    process.off('unhandledRejection', dinle);
  }
});
