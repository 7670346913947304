// A back end for page tests: starts kopru-deneme (the real bridge with the embedded pages and
// commands answered as the test says), or host-kopru-deneme (the same with a real Host behind
// `durum`, `uygulama_yaz` and `eslesme`), and talks to it over its standard input and output.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export const KOPRU_DENEME = process.env.KOPRU_DENEME ?? resolve(kok, 'build/kopru-deneme');
export const HOST_KOPRU_DENEME = process.env.HOST_KOPRU_DENEME ?? resolve(kok, 'build/host-kopru-deneme');

export const hostKopruBaslat = () => kopruBaslat({ program: HOST_KOPRU_DENEME });

export async function kopruBaslat({ program = KOPRU_DENEME } = {}) {
  const cocuk = spawn(program, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const gelenler = [];
  const bekleyenler = [];
  createInterface({ input: cocuk.stdout }).on('line', (s) => {
    gelenler.push(JSON.parse(s));
    for (const b of [...bekleyenler]) b();
  });
  const bekle = (uyan, ms = 10000) =>
    new Promise((tamam, red) => {
      const dene = () => {
        const i = gelenler.findIndex(uyan);
        if (i < 0) return false;
        const [j] = gelenler.splice(i, 1);
        bekleyenler.splice(bekleyenler.indexOf(dene), 1);
        clearTimeout(zaman);
        tamam(j);
        return true;
      };
      const zaman = setTimeout(() => {
        bekleyenler.splice(bekleyenler.indexOf(dene), 1);
        red(new Error('kopru-deneme yanıt vermedi'));
      }, ms);
      bekleyenler.push(dene);
      dene();
    });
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
