// skeindo -m on areas made by sqgen with reply trees: the tree rule worked
// out plainly, relinking, and going from subject chains to trees and back.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tools/chain_rule.h"
#include "tools/tree_rule.h"

namespace skeindo {
namespace test {
namespace {

class ReplyTreesTest : public SkeindoTest {
 protected:
  std::string Data() const { return ReadFileBytes(Path("area.SQD")); }
  std::string Index() const { return ReadFileBytes(Path("area.SQI")); }

  std::string Tool(const std::string& name,
                   const std::vector<std::string>& args) const {
    const ProgramResult r = RunProgram(ProgramPath(name), args, dir_.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string text;  // CR LF read as LF, as the tools write text on Windows
    for (std::size_t i = 0; i < r.output.size(); ++i) {
      if (r.output[i] != '\r' || i + 1 == r.output.size() ||
          r.output[i + 1] != '\n') {
        text += r.output[i];
      }
    }
    return text;
  }
};

TEST_F(ReplyTreesTest, TreesThenChainsThenTreesAgain) {
  Tool("sqgen", {"--count=400", "--seed=7", "--pool=30", "--replies=70",
                 "--trees", "--bogus=20", "--shuffle", "--gaps=10", "area"});
  Write("HALVERN.CFG", "EchoArea TREES area\n");
  const std::string fresh = Data();
  std::string trees, error;
  ASSERT_TRUE(ExpectedTreeData(fresh, Index(), 15, false, &trees, &error))
      << error;

  ProgramResult r = Run({"-m"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("\rLinking TREES: "), std::string::npos) << r.output;
  EXPECT_TRUE(Data() == trees) << "the area breaks the tree rule";
  // sqdump marks follow the mode asked for.
  EXPECT_NE(Tool("sqdump", {"-S", "-M", "area"})
                .find("links differ in 0 messages"),
            std::string::npos);
  EXPECT_EQ(Tool("sqdump", {"-S", "area"}).find("links differ in 0 messages"),
            std::string::npos);

  r = Run({"-m", "-q"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");

  // Back to subject chains: ReplyTo and Replies[0] as the chain rule says;
  // the other Replies slots are not the subject linker's and stay.
  std::string chains;
  ASSERT_TRUE(
      ExpectedLinkedData(trees, Index(), 15, false, &chains, &error));
  r = Run({"-q"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Data() == chains);

  // And trees again: every slot rewritten, the same trees as from fresh.
  r = Run({"-q", "-M"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Data() == trees);
}

TEST_F(ReplyTreesTest, ManifestCarriesTheKludges) {
  Write("in.manifest",
        "1\tHello\t0\t0\t10\t2:5020/1 0000000a\t\n"
        "2\tRe: Hello\t0\t0\t10\t-\t2:5020/1 0000000A\n"
        "3\tOther\t0\t0\t10\t\t2:5020/1 0000000a\n");
  Tool("sqgen", {"-m", "in.manifest", "area"});
  Write("HALVERN.CFG", "EchoArea TREES area\n");
  EXPECT_EQ(Run({"-m", "-q"}).exit_code, 1);
  EXPECT_EQ(Tool("sqdump", {"-m", "area"}),
            "1\tHello\t0\t2\t0\t2:5020/1 0000000a\t\n"
            "2\tRe: Hello\t1\t0\t0\t-\t2:5020/1 0000000A\n"
            "3\tOther\t1\t0\t0\t\t2:5020/1 0000000a\n");
  EXPECT_EQ(Tool("sqdump", {"-t", "-M", "area"}),
            "area (#message [umsgid] subject; * links differ from the reply "
            "trees)\n"
            "  #1 [1] Hello\n"
            "    #2 [2] Re: Hello\n"
            "    #3 [3] Other\n"
            "  3 messages, 1 chain, longest chain 2, links differ in 0 "
            "messages\n");
}

TEST_F(ReplyTreesTest, SqdumpMarksJamAreasByTheirTrees) {
  Tool("sqgen", {"-F", "jam", "--count=80", "--seed=4", "--pool=6",
                 "--replies=70", "--trees", "-l", "talk"});
  Write("fido.cfg", "EchoArea JAM.TALK " + Path("talk") +
                        " -b Jam 2:5020/1\n");
  EXPECT_EQ(Run({"-q", "-m", "--fidoconfig=fido.cfg"}).exit_code, 1);
  EXPECT_NE(Tool("sqdump", {"-S", "-M", "talk"})
                .find("links differ in 0 messages"),
            std::string::npos);
  EXPECT_EQ(Tool("sqdump", {"-S", "talk"}).find("links differ in 0 messages"),
            std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace skeindo
