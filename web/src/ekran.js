// Which screen a window draws, by its label: any label but these three gets the settings screen.
export function ekranSec(etiket) {
  if (etiket === 'cihaz-ekle') return 'CihazEklePenceresi';
  if (etiket === 'menu') return 'MenuPaneli';
  if (etiket === 'yenilikler') return 'YeniliklerPenceresi';
  return 'AyarlarPenceresi';
}
