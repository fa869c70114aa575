/* The whole program: an entry point that returns at once. */
void start(void) { }
