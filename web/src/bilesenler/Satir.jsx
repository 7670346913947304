// One settings row: label with its badge, an optional description, and the control at the right
// (none for an information row). `dikey` stacks the control under the text at the row's width.
export function Satir({ etiket, rozet, aciklama, soluk, dikey, children }) {
  let sinif = 'satir';
  if (soluk) sinif += ' soluk';
  if (dikey) sinif += ' dikey';
  const bos = aciklama === undefined || aciklama === null || aciklama === '' || aciklama === false;
  return (
    <div class={sinif}>
      <div class="metin">
        <span class="etiket">
          {etiket}
          {rozet}
        </span>
        {bos ? null : <span class="aciklama">{aciklama}</span>}
      </div>
      {children}
    </div>
  );
}

// The badge of a feature that is not there yet.
export function yakindaRozeti() {
  return <span class="rozet">Yakında</span>;
}
