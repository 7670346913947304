// Which screen a window draws, chosen by the window's label.

export function ekranSec(etiket) {
  switch (etiket) {
    case "cihaz-ekle":
      return "CihazEklePenceresi";
    case "menu":
      return "MenuPaneli";
    case "yenilikler":
      return "YeniliklerPenceresi";
    default:
      return "AyarlarPenceresi";
  }
}

// Only the tray panel is never shown by the page: the shell shows it at the tray icon.
export function kendiniGosterir(etiket) {
  return etiket !== "menu";
}
