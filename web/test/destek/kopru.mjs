// Back ends for page tests: starts kopru-deneme (the real bridge with the embedded pages and
// commands answered as the test says), host-kopru-deneme (the same with a real Host behind
// `durum`, `uygulama_yaz` and `eslesme`) or kabuk-deneme (the whole program with the shell and test
// tablets over QUIC), and talks to it over its standard input and output.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { BEKLEME_SINIRI } from './tarayici.mjs';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export const KOPRU_DENEME = process.env.KOPRU_DENEME ?? resolve(kok, 'build/kopru-deneme');
export const HOST_KOPRU_DENEME = process.env.HOST_KOPRU_DENEME ?? resolve(kok, 'build/host-kopru-deneme');

export const KABUK_DENEME = process.env.KABUK_DENEME ?? resolve(kok, 'build/kabuk-deneme');

export const hostKopruBaslat = () => kopruBaslat({ program: HOST_KOPRU_DENEME });

// A test tool as a child: its JSON output lines, taken one by one by what waits for them, and its
// standard input. A wait fails at once when the tool's output has ended without its line (the tool
// ended): the bound is for a tool that hangs.
function aracBaslat(program) {
  const cocuk = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const gelenler = [];
  const bekleyenler = [];
  let bitti = false;
  const uyandir = () => {
    for (const b of [...bekleyenler]) b();
  };
  createInterface({ input: cocuk.stdout })
    .on('line', (s) => {
      gelenler.push(JSON.parse(s));
      uyandir();
    })
    .on('close', () => {
      bitti = true;
      uyandir();
    });
  const bekle = (uyan, ms = BEKLEME_SINIRI) =>
    new Promise((tamam, red) => {
      const dene = () => {
        const i = gelenler.findIndex(uyan);
        if (i < 0 && !bitti) return false;
        bekleyenler.splice(bekleyenler.indexOf(dene), 1);
        clearTimeout(zaman);
        if (i < 0) red(new Error(`${program} beklenen satırı yazmadan bitti`));
        else tamam(gelenler.splice(i, 1)[0]);
        return true;
      };
      const zaman = setTimeout(() => {
        bekleyenler.splice(bekleyenler.indexOf(dene), 1);
        red(new Error(`${program} ${ms} ms içinde yanıt vermedi`));
      }, ms);
      bekleyenler.push(dene);
      dene();
    });
  return { cocuk, bekle };
}

// The whole program with the shell (kabuk-deneme): windows opened as the command `pencere` does,
// the tray icon's click, and test tablets over QUIC.
export async function kabukBaslat({ program = KABUK_DENEME } = {}) {
  const { cocuk, bekle } = aracBaslat(program);
  const gonder = (satir) => cocuk.stdin.write(satir + '\n');
  const { port, quic, simdi } = await bekle((j) => 'port' in j);
  return {
    port,
    quic,
    // The host's clock at start, epoch ms: the pages' fake clock starts there.
    simdi,
    // Opens (or raises) the window and waits until it is shown: {pencere, kimlik, adres}.
    pencere: (etiket) => {
      gonder(`pencere ${etiket}`);
      return bekle((j) => j.pencere === etiket);
    },
    // The tray icon's click: the tray panel is shown and hears "menu-acildi".
    tepsi: () => {
      gonder('tepsi');
      return bekle((j) => j.pencere === 'menu');
    },
    // Moves the host's clock on (it stands still otherwise): the panel's guard after a focus loss
    // reads it.
    ilerlet: (ms) => gonder(`ilerlet ${ms}`),
    // A tablet with a new identity connects; `sonraki(n, alan)` waits for its next report.
    tablet: (n, ad) => gonder(`tablet ${n} ${ad}`),
    sonraki: (n, alan) => bekle((j) => j.tablet === n && (alan in j || 'hata' in j)),
    durum: async () => {
      gonder('durum');
      return (await bekle((j) => 'durum' in j)).durum;
    },
    kapat: async () => {
      cocuk.stdin.end();
      if (cocuk.exitCode === null) await once(cocuk, 'exit');
    },
  };
}

export async function kopruBaslat({ program = KOPRU_DENEME } = {}) {
  const { cocuk, bekle } = aracBaslat(program);
  const gonder = (satir) => cocuk.stdin.write(satir + '\n');
  const { port } = await bekle((j) => 'port' in j);
  // The registry and the calls so far; also tells that every earlier line was taken.
  const kayit = async () => {
    gonder('kayit');
    return bekle((j) => 'kayit' in j);
  };
  // The registry keeps one window per label: the id of this label's window, made once.
  const etiketPencereleri = new Map();
  return {
    etiketPenceresi: async (etiket) => {
      if (!etiketPencereleri.has(etiket)) {
        gonder(`pencere ${etiket}`);
        etiketPencereleri.set(etiket, bekle((j) => j.pencere === etiket).then((j) => j.kimlik));
      }
      return etiketPencereleri.get(etiket);
    },
    port,
    kok: `http://127.0.0.1:${port}`,
    // A hidden window: {pencere, kimlik, adres}; its page address carries its secret.
    pencere: async (etiket) => {
      gonder(`pencere ${etiket}`);
      return bekle((j) => j.pencere === etiket);
    },
    yanit: async (komut, deger) => {
      gonder(`yanit ${komut} ${JSON.stringify(deger)}`);
      await kayit();
    },
    hata: async (komut, metin) => {
      gonder(`hata ${komut} ${metin}`);
      await kayit();
    },
    yay: async (ad, veri) => {
      gonder(`yay ${ad} ${JSON.stringify(veri)}`);
      await kayit();
    },
    surukle: async (etiket, veri) => {
      gonder(`surukle ${etiket} ${JSON.stringify(veri)}`);
      await kayit();
    },
    kayit,
    // A line of the tool's own input (host-kopru-deneme: "tani N NAME KIND", "doldur").
    satir: async (satir) => {
      gonder(satir);
      await kayit();
    },
    // host-kopru-deneme: the host's snapshot as the pages get it.
    durum: async () => {
      gonder('durum');
      return (await bekle((j) => 'durum' in j)).durum;
    },
    kapat: async () => {
      cocuk.stdin.end();
      if (cocuk.exitCode === null) await once(cocuk, 'exit');
    },
  };
}
