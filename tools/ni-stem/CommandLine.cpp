/*
 * Turns the program's arguments into a CommandLine or raises a ToolError that ends with the usage
 * text. parse() checks the command word, then loops over options in whatever order they come,
 * pulling their values through an ArgumentReader that moves one position forward. Completeness is
 * checked once the arguments run out.
 */
#include "CommandLine.h"

#include "ToolError.h"

namespace ni_stem
{

namespace
{
[[noreturn]] void failWith (const std::string& problem)
{
    throw ToolError (problem + "\n" + CommandLine::getUsage());
}

/** Reads the values of one option, each of which must be given exactly once. */
class ArgumentReader
{
public:
    explicit ArgumentReader (const std::vector<std::string>& args) : arguments (args) {}

    bool atEnd() const { return position >= arguments.size(); }
    const std::string& next() { return arguments[position++]; }

    std::string takeValue (const std::string& option)
    {
        if (atEnd() || isOption (arguments[position]))
            failWith ("missing value after " + option);

        return next();
    }

    // Two characters starting with a dash count as an option, known or not. "-q" therefore cannot
    // be a value, while "-mix.wav" can.
    static bool isOption (const std::string& text) { return text.size() == 2 && text[0] == '-'; }

private:
    // Held by reference, so the vector must outlive the reader.
    const std::vector<std::string>& arguments;
    size_t position = 0;
};

// An empty target stands for "not given yet", which is also how parse() finds missing options at
// the end.
void setOnce (std::string& target, std::string value, const std::string& option)
{
    if (! target.empty())
        failWith (option + " given more than once");

    target = std::move (value);
}

} // namespace

const char* CommandLine::getUsage()
{
    return "usage: ni-stem create -s <stem 1> <stem 2> <stem 3> <stem 4> -x <mix> -m <metadata.json> -o "
           "<output.m4a>";
}

CommandLine CommandLine::parse (const std::vector<std::string>& arguments)
{
    ArgumentReader reader (arguments);

    if (reader.atEnd() || reader.next() != "create")
        failWith ("the first argument must be \"create\"");

    CommandLine result;
    bool haveStems = false;

    while (! reader.atEnd())
    {
        const auto option = reader.next();

        if (option == "-s")
        {
            if (haveStems)
                failWith ("-s given more than once");

            // Takes exactly four values. In "-s a b -x mix.wav" the third take meets "-x" and
            // fails with the message about four files.
            for (auto& stem : result.stems)
                stem = reader.takeValue ("-s (four stem files are needed)");

            haveStems = true;
        }
        else if (option == "-x")
            setOnce (result.mix, reader.takeValue (option), option);
        else if (option == "-m")
            setOnce (result.metadata, reader.takeValue (option), option);
        else if (option == "-o")
            setOnce (result.output, reader.takeValue (option), option);
        else
            failWith ("unexpected argument: " + option);
    }

    if (! haveStems || result.mix.empty() || result.metadata.empty() || result.output.empty())
        failWith ("-s, -x, -m and -o are all required");

    return result;
}

} // namespace ni_stem
