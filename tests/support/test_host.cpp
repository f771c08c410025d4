// The recording test host: the host object library with its call recorder, the component loaded
// through the platform layer.
