// Builds the page into a folder (default: dist): index.html, the one script bundle and the one
// style sheet, under the fixed names the host embeds.
import { build } from 'esbuild';
import { copyFile, mkdir } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kok = dirname(fileURLToPath(import.meta.url));
const cikti = resolve(process.argv[2] ?? join(kok, 'dist'));

await mkdir(join(cikti, 'assets'), { recursive: true });
await build({
  entryPoints: [join(kok, 'src/main.jsx')],
  bundle: true,
  format: 'esm',
  target: 'chrome120',
  minify: true,
  legalComments: 'none',
  jsx: 'automatic',
  jsxImportSource: 'preact',
  outfile: join(cikti, 'assets/index-FerHCupD.js'),
  logLevel: 'warning',
});
await build({
  entryPoints: [join(kok, 'src/stil.css')],
  bundle: true,
  minify: true,
  outfile: join(cikti, 'assets/index-C92ZCRqD.css'),
  logLevel: 'warning',
});
await copyFile(join(kok, 'index.html'), join(cikti, 'index.html'));
