// The general page's update rows: what the version row says and shows, and the text a check made
// from the page leaves behind.

// The text of a check made from this page: its outcome {surum} (a version, or null when up to date)
// or {hata} (the command's error text).
export function denetimYazisi(sonuc) {
  if ("hata" in sonuc) return `Denetlenemedi: ${sonuc.hata}`;
  return sonuc.surum ? `Yeni sürüm: ${sonuc.surum}` : "Ravez Oduvavi güncel.";
}

// A moment in local time, in the Turkish short date and time (12.12.2025 23:46).
export function kisaZaman(an) {
  return new Date(an).toLocaleString("tr-TR", { dateStyle: "short", timeStyle: "short" });
}

// The version row's label and description: a found update first, then the result of a check made
// on this page, then the time of the last check, else the running version.
export function surumSatiri(durum, sonucYazisi) {
  const g = durum.guncelleme;
  if (g.surum) {
    return { etiket: "Yeni sürüm", aciklama: `Sürüm ${g.surum} hazır.${g.notlar ? ` ${g.notlar}` : ""}` };
  }
  if (sonucYazisi) return { etiket: "Sürüm", aciklama: sonucYazisi };
  if (g.denetlendi !== null && g.denetlendi !== undefined) {
    return { etiket: "Sürüm", aciklama: `Son denetim: ${kisaZaman(g.denetlendi)}` };
  }
  return { etiket: "Sürüm", aciklama: `Şu anki sürüm ${durum.surum}.` };
}

// The update button while an update is found: disabled and showing the percentage while it
// downloads.
export function guncelleDugmesi(iniyor) {
  if (iniyor === null || iniyor === undefined) return { yazi: "Güncelle", kapali: false };
  return { yazi: `İndiriliyor %${Math.round(iniyor / 10)}`, kapali: true };
}
