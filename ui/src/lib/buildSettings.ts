// Settings the native build hands to the interface's build.
export const buildSettings = {
  productName: import.meta.env.VITE_PRODUCT_NAME,
  backendBaseUrl: import.meta.env.VITE_BACKEND_BASE_URL,
  websocketUrl: import.meta.env.VITE_WEBSOCKET_URL,
  siteDomain: import.meta.env.VITE_SITE_DOMAIN,
  pushChannelKey: import.meta.env.VITE_PUSH_CHANNEL_KEY,
  agreementPageUrl: import.meta.env.VITE_AGREEMENT_PAGE_URL,
} as const;
