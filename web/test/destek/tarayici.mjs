// Debian's Chromium, headless, driven by playwright-core, each page in a fresh context of its own;
// never a downloaded browser. Pages run deterministically: Turkish locale, a fixed time zone and a
// fake clock, reduced motion, the window's own size, a chosen colour scheme and scale. Every page
// keeps its console errors, uncaught errors and policy violations for the test to check.
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { AN } from './durum_ornegi.mjs';
import { mkdir } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

// How long a page test waits for anything before it fails: the browser's start, a page's load, an
// element, a condition, a line of a back end. Every bounded wait of the harness and of playwright
// takes it. It only catches a hang, never slowness: with the machine's memory all taken, a page's
// load across a stop of the whole machine took 111 s (docs/sayfalar.md).
export const BEKLEME_SINIRI = 300_000;

// The shell's window sizes in logical pixels (the tray panel fits its height to its content).
export const PENCERE_BOYUTLARI = Object.freeze({
  ayarlar: { width: 920, height: 640 },
  'cihaz-ekle': { width: 560, height: 640 },
  yenilikler: { width: 520, height: 620 },
  menu: { width: 380, height: 560 },
});

// The pages' fixed "now", the fixture's: 10 March 2026, 09:30 in Istanbul.
export const SABIT_AN = AN;
export const SAAT_DILIMI = 'Europe/Istanbul';
// A zone with daylight saving, for pages that write times.
export const YAZ_SAATLI_DILIM = 'America/New_York';

// Test output (screenshots for a person to look at): TEST_CIKTILARI or build/test-ciktilari.
const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const CIKTI_KLASORU = join(process.env.TEST_CIKTILARI ?? join(kok, 'build/test-ciktilari'), 'sayfalar');

export async function ciktiYolu(ad) {
  await mkdir(CIKTI_KLASORU, { recursive: true });
  return join(CIKTI_KLASORU, ad);
}

export async function tarayiciAc() {
  const tarayici = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    timeout: BEKLEME_SINIRI,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--font-render-hinting=none',
    ],
  });
  return {
    tarayici,
    // A new tab on `adres` (or none yet) in a context of its own. Options: `etiket` (the window
    // whose size the viewport takes), `boyut`, `renkDuzeni` ('dark' | 'light'), `olcek` (device
    // scale factor), `saatDilimi`, `saat` (the fake clock's start; false for the real clock),
    // `hareket` ('reduce' | 'no-preference'), `kullaniciAjani`.
    sayfa: async (adres, s = {}) => {
      const baglam = await tarayici.newContext({
        locale: 'tr-TR',
        timezoneId: s.saatDilimi ?? SAAT_DILIMI,
        colorScheme: s.renkDuzeni ?? 'dark',
        reducedMotion: s.hareket ?? 'reduce',
        deviceScaleFactor: s.olcek ?? 1,
        viewport: s.boyut ?? PENCERE_BOYUTLARI[s.etiket] ?? PENCERE_BOYUTLARI.ayarlar,
        ...(s.kullaniciAjani ? { userAgent: s.kullaniciAjani } : {}),
      });
      baglam.setDefaultTimeout(BEKLEME_SINIRI);
      if (s.saat !== false) await baglam.clock.install({ time: s.saat ?? SABIT_AN });
      const p = await baglam.newPage();
      p.hatalar = [];
      p.on('console', (m) => {
        if (m.type() === 'error') p.hatalar.push(m.text());
      });
      p.on('pageerror', (e) => p.hatalar.push(`yakalanmadı: ${e.message}`));
      await p.addInitScript(() => {
        window.__ihlaller = [];
        document.addEventListener('securitypolicyviolation', (e) =>
          window.__ihlaller.push(`${e.violatedDirective} ${e.blockedURI}`),
        );
      });
      // The policy violations the page has seen so far.
      p.ihlaller = () => p.evaluate(() => window.__ihlaller);
      // Neither a console error nor a policy violation: what every page test ends with.
      p.temizMi = async () => ({ hatalar: p.hatalar, ihlaller: await p.ihlaller() });
      p.kapat = () => baglam.close();
      if (adres) await p.goto(adres);
      return p;
    },
    kapat: () => tarayici.close(),
  };
}

// Waits until `kosul` holds, polling; throws after `ms`.
export async function bekle(kosul, ms = BEKLEME_SINIRI) {
  const son = Date.now() + ms;
  for (;;) {
    const r = await kosul();
    if (r) return r;
    if (Date.now() > son) throw new Error(`koşul ${ms} ms içinde gerçekleşmedi`);
    await new Promise((t) => setTimeout(t, 20));
  }
}

// Every page test ends here: no console error, no uncaught error, no policy violation.
export async function temizOlmali(p) {
  assert.deepEqual(await p.temizMi(), { hatalar: [], ihlaller: [] });
}
