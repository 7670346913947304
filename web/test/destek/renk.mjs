// Colours as the tests read them from Chromium's computed styles, and their WCAG contrast.

// WCAG contrast of two colours given as [r, g, b] in 0..255.
export function karsitlik(a, b) {
  const parlaklik = (c) => {
    const [r, g, m] = c.map((v) => {
      const x = v / 255;
      return x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * m;
  };
  const [k, a2] = [parlaklik(a), parlaklik(b)].sort((x, y) => x - y);
  return (a2 + 0.05) / (k + 0.05);
}

export const onaltilik = (renk) => [1, 3, 5].map((i) => parseInt(renk.slice(i, i + 2), 16));

// [r, g, b] of a computed colour ("rgb(…)" or "rgba(…)").
export const rgb = (renk) => renk.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
