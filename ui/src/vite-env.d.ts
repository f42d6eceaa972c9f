/// <reference types="vite/client" />

// Build settings handed in by the native build (tools/embed-assets/CMakeLists.txt).
interface ImportMetaEnv {
  readonly VITE_PRODUCT_NAME: string;
  readonly VITE_CURRENT_VERSION: string;
  readonly VITE_BACKEND_BASE_URL: string;
  readonly VITE_WEBSOCKET_URL: string;
  readonly VITE_SITE_DOMAIN: string;
  readonly VITE_PUSH_CHANNEL_KEY: string;
  readonly VITE_AGREEMENT_PAGE_URL: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
