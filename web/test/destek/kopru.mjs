// A back end for page tests: starts kopru-deneme (the real bridge with the embedded pages and
// commands answered as the test says) and talks to it over its standard input and output.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

export async function kopruBaslat({ program = process.env.KOPRU_DENEME ?? resolve(kok, 'build/kopru-deneme') } = {}) {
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
  return {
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
    kapat: async () => {
      cocuk.stdin.end();
      if (cocuk.exitCode === null) await once(cocuk, 'exit');
    },
  };
}
