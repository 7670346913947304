// Builds the test page of the controls (sayfalar/deneme.jsx) the way the pages are built.
import { build } from 'esbuild';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// The built script's path.
export async function denemeSayfasiDerle() {
  const klasor = await mkdtemp(join(tmpdir(), 'ravez-deneme-'));
  const cikti = join(klasor, 'deneme.js');
  await build({
    entryPoints: [join(kok, 'sayfalar/deneme.jsx')],
    bundle: true,
    format: 'esm',
    target: 'chrome120',
    jsx: 'automatic',
    jsxImportSource: 'preact',
    outfile: cikti,
    logLevel: 'warning',
  });
  return cikti;
}
