/** The body font's weights, as scripts/body-fonts.mjs lists them. */
export declare const bodyFaces: { address: string; collection: string; face: string; subset: string }[];
