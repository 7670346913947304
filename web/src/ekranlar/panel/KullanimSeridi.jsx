// Usage today, this week and in all, as the host counts it (live sessions included).
import { kullanimHucreleri } from '../../mantik/panel.js';

export function KullanimSeridi({ durum }) {
  return (
    <div class="mn-kullanim mn-gir g3">
      {kullanimHucreleri(durum.kullanim).map(([etiket, deger]) => (
        <div key={etiket}>
          <span class="etiket">{etiket}</span>
          <span class="deger">{deger}</span>
        </div>
      ))}
    </div>
  );
}
