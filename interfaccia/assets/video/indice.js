// The step videos: one entry per video, keyed passo-<step>-<language>, with its length in whole
// seconds. The recordings and their covers are made from the real application by
// strumenti/video/registra.mjs, which prints these lengths.
window.VIDEO_PASSI = {
  'passo-1-it': { secondi: 6 },
  'passo-2-it': { secondi: 14 },
  'passo-3-it': { secondi: 10 },
  'passo-1-en': { secondi: 6 },
  'passo-2-en': { secondi: 14 },
  'passo-3-en': { secondi: 10 },
};
