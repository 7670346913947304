// What the panel's buttons send. None is awaited and a failure shows nothing: the panel stays as
// it is.
import { komutlar } from '../../komutlar.js';

const yoksay = () => {};

export const gonder = (soz) => {
  soz.catch(yoksay);
};

// Opens (or raises) a window and hides the panel at once, waiting for neither.
export function paneldenAc(etiket) {
  gonder(komutlar.pencere(etiket));
  gonder(komutlar.menuKapat());
}
