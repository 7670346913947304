// A fake back end for page tests, speaking the page bridge protocol (docs/sayfa-koprusu.md) on a
// loopback port of its own. The page, its script and its style sheet come from the real bridge
// (kopru-deneme: the embedded build with its policy header and the window's label); the commands,
// the framework operations and the event streams are answered here, so a test can:
//   - read every invoke and every window operation, with the window's label and the time;
//   - make a command answer a value, wait, or fail with a text; refuse a window operation;
//   - push "durum", any other event, and the bridge's window requests;
//   - let the writing commands act on the snapshot and push "durum" as the host does (`uygula`).
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { performance } from 'node:perf_hooks';
import { durumOrnegi } from './durum_ornegi.mjs';
import { KOMUT_ADLARI, komutUygula } from './sahte_host.mjs';
import { bekle } from './tarayici.mjs';

export const BETIK_YOLU = '/assets/index-FerHCupD.js';

const uyu = (ms) => new Promise((t) => setTimeout(t, ms));

async function govdeOku(istek) {
  const parcalar = [];
  for await (const p of istek) parcalar.push(p);
  return Buffer.concat(parcalar).toString('utf8');
}

// `kopru`: a started kopru-deneme (./kopru.mjs). `betik`: a script file served in place of the
// built bundle (a test page of its own under the same policy).
export async function sahteArkaBaslat({ kopru, durum = durumOrnegi(), uygula = false, betik = null }) {
  const pencereler = new Map(); // window id -> its page load, queue and stream
  let sonKimlik = 0;
  const davranislar = new Map(); // command -> {deger | islev | hata, gecikme, kapi}
  const islemDavranislari = new Map(); // operation -> {hata, gecikme}
  const cagrilar = [];
  const islemler = [];
  const betikMetni = betik ? await readFile(betik) : null;
  let sonDurum = durum;

  function gonder(p, kayit) {
    const satir = { sira: ++p.sira, ...kayit };
    p.kuyruk.push(satir);
    p.akis?.write(JSON.stringify(satir) + '\n');
  }

  function olayGonder(ad, veri, etiket) {
    for (const p of pencereler.values())
      if (p.dinlenen.has(ad) && (etiket === undefined || p.etiket === etiket)) gonder(p, { tur: 'olay', ad, veri });
  }

  function sayfaYukle(p, sayfa) {
    if (p.sayfa === sayfa) return;
    // A new page load: what was queued for the old one goes, and so do its listeners.
    p.sayfa = sayfa;
    p.sira = 0;
    p.kuyruk = [];
    p.dinlenen = new Set();
    p.akis?.end();
    p.akis = null;
  }

  async function komutIsle(p, { id, komut, args }) {
    const cagri = { pencere: p.etiket, kimlik: p.kimlik, komut, args, zaman: performance.now() };
    cagrilar.push(cagri);
    const dv = davranislar.get(komut) ?? {};
    if (dv.gecikme) await uyu(dv.gecikme);
    if (dv.kapi) await dv.kapi;
    const yanit = (tamam, x) => gonder(p, { tur: 'yanit', id, tamam, ...(tamam ? { deger: x } : { hata: x }) });
    if ('hata' in dv) return yanit(false, dv.hata);
    if (dv.islev) {
      try {
        return yanit(true, (await dv.islev(args, cagri)) ?? null);
      } catch (e) {
        return yanit(false, String(e?.message ?? e));
      }
    }
    if ('deger' in dv) return yanit(true, dv.deger);
    if (komut === 'durum' || (uygula && KOMUT_ADLARI.includes(komut))) {
      const r = komutUygula(sonDurum, komut, args);
      if (r.hata) return yanit(false, r.hata);
      sonDurum = r.durum;
      // As the host: the pushed status reaches the page before the command's answer.
      if (r.yay) olayGonder('durum', sonDurum);
      return yanit(true, r.deger);
    }
    if (KOMUT_ADLARI.includes(komut)) return yanit(true, null);
    return yanit(false, `bilinmeyen komut: ${komut}`);
  }

  async function islemIsle(p, { id, islem, args }) {
    islemler.push({ pencere: p.etiket, kimlik: p.kimlik, islem, args, zaman: performance.now() });
    if (islem === 'event|listen') p.dinlenen.add(args.olay);
    if (islem === 'event|unlisten') p.dinlenen.delete(args.olay);
    const dv = islemDavranislari.get(islem) ?? {};
    if (dv.gecikme) await uyu(dv.gecikme);
    if ('hata' in dv) gonder(p, { tur: 'yanit', id, tamam: false, hata: dv.hata });
    else gonder(p, { tur: 'yanit', id, tamam: true, deger: null });
  }

  const sunucu = createServer(async (istek, cevap) => {
    const adres = new URL(istek.url, 'http://127.0.0.1');
    if (!adres.pathname.startsWith('/_kopru/')) {
      if (betikMetni && adres.pathname === BETIK_YOLU) {
        cevap.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-store' });
        return cevap.end(betikMetni);
      }
      // The real bridge's answer: the embedded file, its type and, for the page, its policy and
      // the label of a window of its own that has this window's label.
      const w = adres.searchParams.get('w');
      if (w !== null) adres.searchParams.set('w', String(pencereler.get(w)?.kopruKimligi ?? 0));
      const r = await fetch(kopru.kok + adres.pathname + adres.search);
      const basliklar = {};
      for (const b of ['content-type', 'content-security-policy', 'x-content-type-options', 'cache-control'])
        if (r.headers.has(b)) basliklar[b] = r.headers.get(b);
      cevap.writeHead(r.status, basliklar);
      return cevap.end(Buffer.from(await r.arrayBuffer()));
    }
    const p = pencereler.get(istek.headers['x-kopru-pencere']);
    if (!p || istek.headers['x-kopru-sir'] !== p.sir) {
      cevap.writeHead(403);
      return cevap.end('pencere tanınmıyor');
    }
    sayfaYukle(p, istek.headers['x-kopru-sayfa']);
    if (adres.pathname === '/_kopru/akis') {
      p.akis?.end();
      cevap.writeHead(200, { 'Content-Type': 'application/x-ndjson', 'Cache-Control': 'no-store' });
      const son = Number(adres.searchParams.get('son') ?? 0);
      for (const s of p.kuyruk) if (s.sira > son) cevap.write(JSON.stringify(s) + '\n');
      p.akis = cevap;
      cevap.on('close', () => {
        if (p.akis === cevap) p.akis = null;
      });
      return;
    }
    let govde;
    try {
      govde = JSON.parse(await govdeOku(istek));
    } catch {
      cevap.writeHead(400);
      return cevap.end();
    }
    cevap.writeHead(202);
    cevap.end();
    if (adres.pathname === '/_kopru/komut') komutIsle(p, govde);
    else islemIsle(p, govde);
  });
  await new Promise((tamam) => sunucu.listen(0, '127.0.0.1', tamam));
  const kok = `http://127.0.0.1:${sunucu.address().port}`;

  const suz = (liste, { pencere, ad, alan }) =>
    liste.filter((x) => (pencere === undefined || x.pencere === pencere) && (ad === undefined || x[alan] === ad));

  return {
    kok,
    // A new window with this label, whose page is served here: {etiket, kimlik, adres}.
    pencere: async (etiket) => {
      const kopruKimligi = await kopru.etiketPenceresi(etiket);
      const kimlik = ++sonKimlik;
      const sir = randomBytes(32).toString('hex');
      pencereler.set(String(kimlik), { etiket, kimlik, kopruKimligi, sir, sayfa: null, sira: 0, kuyruk: [], dinlenen: new Set(), akis: null });
      return { etiket, kimlik, adres: `${kok}/?w=${kimlik}#${sir}` };
    },
    // How a command answers from now on: {deger} a value, {islev(args, cagri)} computed,
    // {hata} a failure text; {gecikme} ms first; {kapi} a promise awaited first, so the test says
    // when the command goes on. No behaviour: the default (see above).
    komut: (ad, davranis) => davranislar.set(ad, davranis),
    // The command, with `davranis`, waits until the returned function lets it go on.
    beklet: (ad, davranis = {}) => {
      let birak;
      davranislar.set(ad, { ...davranis, kapi: new Promise((t) => (birak = t)) });
      return () => birak();
    },
    varsayilan: (ad) => davranislar.delete(ad),
    islem: (ad, davranis) => islemDavranislari.set(ad, davranis),
    get durum() {
      return sonDurum;
    },
    // Replaces the snapshot (a function gets the current one) and pushes it as "durum".
    durumYay: (d) => {
      sonDurum = typeof d === 'function' ? d(structuredClone(sonDurum)) : d;
      olayGonder('durum', sonDurum);
    },
    // Any event to the pages that listen to it (only the window `etiket` when given).
    yay: (ad, veri = null, etiket) => olayGonder(ad, veri, etiket),
    // A window request to the pages of the window `etiket`, as the bridge sends it ("gorunurluk", …).
    pencereSoyle: (etiket, islem, veri = null) => {
      for (const p of pencereler.values()) if (p.etiket === etiket) gonder(p, { tur: 'pencere', islem, veri });
    },
    dinliyorMu: (etiket, ad) => [...pencereler.values()].some((p) => p.etiket === etiket && p.dinlenen.has(ad)),
    cagrilar: (suzgec = {}) => suz(cagrilar, { ...suzgec, ad: suzgec.komut, alan: 'komut' }),
    islemler: (suzgec = {}) => suz(islemler, { ...suzgec, ad: suzgec.islem, alan: 'islem' }),
    bekle,
    kapat: async () => {
      for (const p of pencereler.values()) p.akis?.end();
      sunucu.closeAllConnections();
      await new Promise((tamam) => sunucu.close(tamam));
    },
  };
}
