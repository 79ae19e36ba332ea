// Headless backend: drives the engine layer without a window.
