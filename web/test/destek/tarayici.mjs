// Debian's Chromium, headless, driven by playwright-core, with a fresh profile folder; never a
// downloaded browser.
import { chromium } from 'playwright-core';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

export async function tarayiciAc({ renkDuzeni = 'dark' } = {}) {
  const klasor = await mkdtemp(join(tmpdir(), 'ravez-tarayici-'));
  const baglam = await chromium.launchPersistentContext(klasor, {
    executablePath: CHROMIUM,
    headless: true,
    colorScheme: renkDuzeni,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    baglam,
    // A new tab on the address; the page's console errors are kept in `hatalar`.
    sayfa: async (adres) => {
      const p = await baglam.newPage();
      p.hatalar = [];
      p.on('console', (m) => {
        if (m.type() === 'error') p.hatalar.push(m.text());
      });
      await p.goto(adres);
      return p;
    },
    kapat: async () => {
      await baglam.close();
      await rm(klasor, { recursive: true, force: true });
    },
  };
}

// Waits until `kosul` holds, polling; throws after `ms`.
export async function bekle(kosul, ms = 10000) {
  const son = Date.now() + ms;
  for (;;) {
    const r = await kosul();
    if (r) return r;
    if (Date.now() > son) throw new Error('koşul gerçekleşmedi');
    await new Promise((t) => setTimeout(t, 50));
  }
}
