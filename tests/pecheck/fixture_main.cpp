// Does nothing; only the file's make-up matters.
int main() { return 0; }
