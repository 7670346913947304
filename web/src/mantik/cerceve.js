// The settings window's frame: which entry is selected, its title, the warning banners and the
// sidebar's empty-list text. A selection is {tur: "cihaz", acik} or {tur: "gorunum" | "genel"}.

// The selection after a status arrives (or the selection changes). Without a status nothing
// changes; a missing or forgotten device falls back to the first device, or Genel when none is
// left; a chosen section stays whatever happens to the device list.
export function secimKurali(durum, secim) {
  if (!durum) return secim;
  const bilinen = secim && (secim.tur !== "cihaz" || durum.cihazlar.some((c) => c.acik === secim.acik));
  if (bilinen) return secim;
  const ilk = durum.cihazlar[0];
  return ilk ? { tur: "cihaz", acik: ilk.acik } : { tur: "genel" };
}

export function secimBasligi(durum, secim) {
  if (secim.tur === "gorunum") return "Görünüm";
  if (secim.tur === "genel") return "Genel";
  return durum.cihazlar.find((c) => c.acik === secim.acik)?.ad ?? "";
}

// The banners above the page, in order: {metin} and, for the iPad banner, the button's {dugme}.
// Each line of `kayit_uyarisi` (a stored file that did not read whole) is a banner of its own,
// after the others.
export function uyarilar(durum) {
  const liste = [];
  if (durum.hata) liste.push({ metin: `Ravez Oduvavi başlatılamadı: ${durum.hata}` });
  if (durum.ipad_kablo?.takili && !durum.ipad_kablo.apple) {
    liste.push({
      metin:
        "iPad kabloyla takılı, ama kabloyla bağlanmak için Apple’ın ücretsiz Apple Devices uygulaması " +
        "gerekli. Kurulana kadar iPad ağdan bağlanır.",
      dugme: "Microsoft Store’da Aç…",
    });
  }
  for (const satir of (durum.kayit_uyarisi ?? "").split("\n")) if (satir) liste.push({ metin: satir });
  return liste;
}

// The sidebar's text in place of device entries, or null when some are listed.
export function kenarBosYazisi(cihazlar, listelenen) {
  if (cihazlar.length === 0) return "Henüz cihaz yok. Eklemek için + düğmesine basın.";
  if (listelenen.length === 0) return "Eşleşen cihaz yok.";
  return null;
}
