// The settings pages write a record back whole: the record as the last snapshot carried it, with
// only the changed fields replaced, in the record's own field order. The snapshot is never touched.

export function kayitDegisikligi(kayit, alanlar) {
  return { ...structuredClone(kayit), ...structuredClone(alanlar) };
}
