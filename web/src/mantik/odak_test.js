import { test } from "node:test";
import assert from "node:assert/strict";

import { sekmeHedefi } from "./odak.js";

test("Tab goes round the controls both ways", () => {
  const tablo = [
    // adet, sira, geri, hedef
    [11, 0, false, 1],
    [11, 9, false, 10],
    [11, 10, false, 0],
    [11, 10, true, 9],
    [11, 1, true, 0],
    [11, 0, true, 10],
    // The focus on none of them (the page itself): the first forwards, the last backwards.
    [11, -1, false, 0],
    [11, -1, true, 10],
    [11, 11, false, 0],
    // One control keeps it; none has nothing to give it to.
    [1, 0, false, 0],
    [1, 0, true, 0],
    [0, -1, false, null],
    [0, -1, true, null],
  ];
  for (const [adet, sira, geri, hedef] of tablo)
    assert.equal(sekmeHedefi(adet, sira, geri), hedef, `${adet} ${sira} ${geri ? "geri" : "ileri"}`);
});
