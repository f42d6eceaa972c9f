/** The shimmer colours of the stored-value page: white at 20 %, white, white at 20 %. */
export const whiteShimmer = "[background-image:linear-gradient(90deg,transparent,rgba(255,255,255,0.2),#fff,rgba(255,255,255,0.2),transparent)]";
