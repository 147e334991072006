// The step videos: one entry per video, keyed passo-<step>-<language>, with its length in whole
// seconds. A step without an entry shows no video button; the recordings are added with their
// entries once they are made from the finished screens.
window.VIDEO_PASSI = {};
