// The settings window's device search, with Turkish case folding: capital I stands for dotless ı
// and capital İ for i, so "ı" finds "IŞIK" but "i" does not, and "I" does not find "iPad".

export function kucukHarf(metin) {
  return metin.toLocaleLowerCase("tr-TR");
}

// The text searched for: trimmed at both ends and lower-cased; empty lists every device.
export function aramaMetni(arama) {
  return kucukHarf(arama.trim());
}

export function adEslesir(ad, arama) {
  const aranan = aramaMetni(arama);
  return aranan === "" || kucukHarf(ad).includes(aranan);
}

// The devices whose name contains the search text, in their order.
export function cihazlariSuz(cihazlar, arama) {
  return cihazlar.filter((c) => adEslesir(c.ad, arama));
}
