int main(void)
{
    return helper(2);
}
