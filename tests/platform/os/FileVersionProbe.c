/* A program that does nothing: its file is read for its version block. */
int main(void)
{
    return 0;
}
