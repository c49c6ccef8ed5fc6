// Marks an English text written in one place and translated where it is shown, through a variable or a
// table, so that the key extractor (scripts/extract-keys.mjs) finds it. The text is returned as it is.
export const tKey = <T extends string>(text: T): T => text;
