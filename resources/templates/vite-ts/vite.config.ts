import { defineConfig } from "vite";

// The build goes to dist, the folder kru.ini names (DirName). `npm run dev` starts the
// development server itself (scripts/kestrune-dev.mjs).
export default defineConfig({
  build: { outDir: "dist" },
});
