/*
 * Tests the XML dialect that XmlNode is read from and written to. It covers the writer's exact
 * bytes, the reader's rules for tags, text, comments and references, round trips between the two,
 * the nesting cap, and how saving replaces a file. The fixture gives each test a temporary folder.
 * readBack writes a string there, loads it into an empty root and returns describe's compact
 * rendering, so one string comparison checks a whole tree. The POSIX calls near the end cause
 * failed writes through a file-size limit and a read-only folder, and the last test checks links
 * and permissions.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "std_core/XmlNode.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class XmlFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder.path(name); }

  void writeText(const std::string& name, const std::string& text) const {
    qbtest::writeText(path(name), text);
  }

  std::string readText(const std::string& name) const { return qbtest::readText(path(name)); }

  // The tree read from the given file contents, described compactly.
  std::string readBack(const std::string& contents) {
    writeText("in.xml", contents);
    // The root has an empty name, so every described tree starts with the root's own text or its
    // children, as in "(a)".
    XmlNode root;
    EXPECT_TRUE(loadXmlFile(root, path("in.xml")));
    return describe(root);
  }

  // A node as name[attr=value,...]{text}(children...): attribute order,
  // text and child order all show.
  static std::string describe(const XmlNode& node) {
    // Each value is taken at the same index as its name, so the two vectors are expected to have
    // equal length.
    std::string out = node.name;
    if (!node.attributeNames.empty()) {
      out += '[';
      for (size_t i = 0; i < node.attributeNames.size(); ++i) {
        if (i) out += ',';
        out += node.attributeNames[i] + "=" + node.attributeValues[i];
      }
      out += ']';
    }
    if (!node.text.empty()) out += "{" + node.text + "}";
    if (!node.children.empty()) {
      out += '(';
      for (size_t i = 0; i < node.children.size(); ++i) {
        if (i) out += ' ';
        out += describe(node.children[i]);
      }
      out += ')';
    }
    return out;
  }

  qbtest::TempFolder folder;
  // A reference into folder, declared after it so that it is bound once folder exists.
  const fs::path& dir = folder.root();
};

XmlNode element(const std::string& name, const std::string& text,
                std::vector<std::pair<std::string, std::string>> attributes = {},
                std::vector<XmlNode> children = {}) {
  XmlNode node(name, text);
  for (const auto& [attributeName, value] : attributes) node.setAttribute(attributeName, value);
  node.children = std::move(children);
  return node;
}

// Each depth adds two spaces. A leaf sits on one line, while a parent writes its children, then
// its text on its own line at the parent's indent, then the closing tag. Escaping is minimal. In
// text, only '<' and an '&' that would start &quot;, &gt;, &lt; or &amp; are escaped. In attribute
// values, '"', '>' and such an '&' are escaped, matching a reader that ends a tag at any '>' and
// decodes those four references.
TEST_F(XmlFileTest, WriterLayoutIsByteExact) {
  struct Case {
    const char* what;
    XmlNode node;
    int depth;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"leaf with empty text", element("a", ""), 0, "<a></a>\n"},
      {"leaf with attribute and no text", element("colorlist", "", {{"name", "colors"}}), 0,
       "<colorlist name=\"colors\"></colorlist>\n"},
      {"parent with text at depth 1", element("p", "abc", {}, {element("c", "")}), 1,
       "  <p>\n    <c></c>\n  abc\n  </p>\n"},
      {"effect at depth 2",
       element("effect", "",
               {{"enabled", "1"}, {"type", "5"}, {"name", "Mirror"}, {"version", "2"},
                {"keyframe", "0"}},
               {element("float", "", {{"name", "axis"}, {"value", "7.000000"}}),
                element("float", "", {{"name", "offset"}, {"value", "0.000000"}}),
                element("float", "", {{"name", "opacity"}, {"value", "0.280952"}})}),
       2,
       "    <effect enabled=\"1\" type=\"5\" name=\"Mirror\" version=\"2\" keyframe=\"0\">\n"
       "      <float name=\"axis\" value=\"7.000000\"></float>\n"
       "      <float name=\"offset\" value=\"0.000000\"></float>\n"
       "      <float name=\"opacity\" value=\"0.280952\"></float>\n"
       "    </effect>\n"},
      {"nested parents", element("a", "t", {}, {element("b", "", {}, {element("c", "x")})}), 0,
       "<a>\n  <b>\n    <c>x</c>\n  </b>\nt\n</a>\n"},
      // Characters that cannot break the structure where they stand are
      // written as they are.
      {"harmless specials", element("a", "x>y & \"z\" &c;", {{"v", "p<q & 'r' &x"}}), 0,
       "<a v=\"p<q & 'r' &x\">x>y & \"z\" &c;</a>\n"},
      {"escaped specials", element("a", "1<2 &lt; &amp", {{"v", "say \"hi\" -> &gt;"}}), 0,
       "<a v=\"say &quot;hi&quot; -&gt; &amp;gt;\">1&lt;2 &amp;lt; &amp</a>\n"},
      {"escaped text of a parent", element("a", "<&quot;", {}, {element("b", "")}), 0,
       "<a>\n  <b></b>\n&lt;&amp;quot;\n</a>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Mode "w" truncates the file for every case, and each node is written at its own starting
    // depth.
    FILE* file = std::fopen(path("out.xml").c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(writeXmlNode(c.node, file, c.depth));
    std::fclose(file);
    EXPECT_EQ(readText("out.xml"), c.expected);
  }
}

TEST_F(XmlFileTest, SaveWritesTopLevelElementsInOrderAndReplacesTheFile) {
  // A longer file with other contents shows that the save replaces it: any leftover x would appear
  // in the comparison.
  writeText("out.xml", std::string(1000, 'x'));
  const std::vector<XmlNode> list = {element("a", "t", {{"x", "1"}}), element("b", ""),
                                     element("a", "", {}, {element("c", "")})};
  ASSERT_TRUE(saveXmlFile(list, path("out.xml")));
  EXPECT_EQ(readText("out.xml"), "<a x=\"1\">t</a>\n<b></b>\n<a>\n  <c></c>\n</a>\n");
  // An empty target path makes the save fail.
  EXPECT_FALSE(saveXmlFile(list, ""));
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Notable rules: an unquoted value loses its first and last byte, and a closing tag closes the
// innermost open element whatever its name. A tag ends at the first '>' even inside quotes, and CR
// is not a blank inside a tag. A leaf keeps its text exactly, while a parent keeps only its last
// non-blank run, trimmed. Each reference is decoded once, so &amp;quot; becomes &quot;.
TEST_F(XmlFileTest, ReaderBuildsTheTreeByTheDialectsRules) {
  struct Case {
    const char* what;
    std::string input;
    std::string tree;
  };
  const Case cases[] = {
      {"quoted values keep blanks, a= is empty", "<a x=\"1 2\" y= z=\"\">", "(a[x=1 2,y=,z=])"},
      {"unquoted value loses first and last byte", "<a v=123>", "(a[v=2])"},
      {"one-byte value is empty", "<a v=x w=\">", "(a[v=,w=])"},
      {"nameless tokens ignored, last repeat wins", "<a =1 k=\"1\" k=\"2\">", "(a[k=2])"},
      {"declaration and comments skipped",
       "<?xml version=\"1.0\"?>\n<!-- <x> -->\n<a>\n<!--c--><b></b><!---->\n</a>", "(a(b))"},
      {"comment closes only on a run of -->", "<!-- x ---> --><a></a>", "(a)"},
      {"unclosed comment runs to the end", "<a></a><!-- <b></b>", "(a)"},
      {"a leaf's text is kept as it stands", "<a> \t hi there \r\n\v\f</a>",
       "(a{ \t hi there \r\n\v\f})"},
      {"a leaf of blanks keeps them", "<a>  </a><b>\n</b><c></c>", "(a{  } b{\n} c)"},
      {"text before a child is trimmed", "<a> x <b></b></a>", "(a{x}(b))"},
      {"text before a comment is trimmed", "<a> x <!--c--></a>", "(a{x})"},
      {"text of a parent is trimmed", "<a>\n  <b>1</b>\n  y \n</a>", "(a{y}(b{1}))"},
      {"top-level text is trimmed", " hello <a></a>", "{hello}(a)"},
      {"blank run after children keeps the text", "<a>x<b></b>  \n </a>", "(a{x}(b))"},
      {"last non-blank run wins", "<a>x<b></b>y</a>", "(a{y}(b))"},
      {"closing tags are not matched by name", "<a><b></a><c></c>", "(a(b c))"},
      {"stray closing tag at the top does nothing", "</x></y><a></a>", "(a)"},
      {"elements left open stay", "<a><b>t", "(a(b{t}))"},
      {"stray text goes to the root", "hello <a></a>", "{hello}(a)"},
      {"tag ends at '>' inside quotes", "<a x=\"1>2\"></a>", "(a[x=]{2\">})"},
      {"CR is not a blank inside a tag", "<a\r x=\"1\"\r></a>", "(a\r[x=1\"])"},
      {"empty and blank tags ignored", "<><  ><a></a>", "(a)"},
      {"names the writer could not write back are dropped with their content",
       "< !--note/><a b\"=\"1\" c=\"2\"/><x=y><i></i></x=y><d !e=\"1\" f<g=\"2\" /h=\"3\"></d>",
       "(a d)"},
      {"'<!' tags other than comments are skipped", "<!DOCTYPE html><a></a>", "(a)"},
      {"a name ending in '/' opens no element", "<p><a/ x=\"1\"><b></b></p><c></c>",
       "(p[x=1](b) c)"},
      {"self-closing elements", "<p><a/><b x=\"1\"/><c /></p><d/>", "(p(a b[x=1] c) d)"},
      {"the four references decoded",
       "<a v=\"&quot;&gt;&lt;&amp;&apos;&amp;quot;\">&lt;b&amp;amp; &#60;</a>",
       "(a[v=\"><&&apos;&quot;]{<b&amp; &#60;})"},
  };
  for (const Case& c : cases) EXPECT_EQ(readBack(c.input), c.tree) << c.what;
}

TEST_F(XmlFileTest, WrittenTreesReadBackUnchanged) {
  XmlNode root;
  root.children = {
      element("document", "",
              {{"version", "7"}, {"a", "x=y"}, {"b", "two words"}},
              {element("layer", "some text", {{"name", "Layer 1"}},
                       {element("frame", "", {{"n", "0"}}), element("frame", "1.5")}),
               element("empty", "")}),
      // Texts and values with every special character of the dialect.
      element("tricky", "a<b> \"c\" &amp; &lt;d&gt; &",
              {{"v", "<\"q\"> & &quot; &amp;gt;"}, {"w", "tab\there"}},
              {element("child", "<<>>")}),
      element("second", "top-level")};
  ASSERT_TRUE(saveXmlFile(root.children, path("tree.xml")));
  XmlNode loaded;
  ASSERT_TRUE(loadXmlFile(loaded, path("tree.xml")));
  // The saved tree reads back as the same structure, including every special character in texts
  // and attribute values.
  EXPECT_EQ(describe(loaded), describe(root));

  std::vector<XmlNode> list(1, element("kept", ""));
  // Loading into a list appends the file's top-level elements after what is already there: one
  // kept plus three read makes four.
  ASSERT_TRUE(loadXmlFile(list, path("tree.xml")));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "kept");
  for (size_t i = 0; i < root.children.size(); ++i) {
    EXPECT_EQ(describe(list[i + 1]), describe(root.children[i]));
  }
}

// Elements or attributes whose names are empty, hold a quote, blank, '<' or '/', or start with '!'
// are left out; a dropped element takes its whole subtree and text with it.
TEST_F(XmlFileTest, WriterLeavesOutNamesItCouldNotReadBack) {
  XmlNode root;
  root.children = {element("a", "", {{"ok", "1"}, {"b\"", "2"}, {"", "3"}, {"c d", "4"}},
                           {element("!--note", "x"), element("e/", ""), element("f", "y")}),
                   element("", "lost"), element("g<h", "lost")};
  ASSERT_TRUE(saveXmlFile(root.children, path("out.xml")));
  EXPECT_EQ(readText("out.xml"), "<a ok=\"1\">\n  <f>y</f>\n</a>\n");
}

// Whatever the reader accepts, saving it and reading it again gives the same
// tree, and saving that gives the same bytes.
TEST_F(XmlFileTest, EveryReadTreeSurvivesASaveAndReload) {
  const auto roundTrip = [&](const std::string& input) {
    writeText("in.xml", input);
    XmlNode first;
    // Inputs that the reader refuses are skipped; only what loads must survive the round trip.
    if (!loadXmlFile(first, path("in.xml"))) return;
    ASSERT_TRUE(saveXmlFile(first.children, path("once.xml")));
    XmlNode second;
    loadXmlFile(second, path("once.xml"));
    ASSERT_TRUE(saveXmlFile(second.children, path("twice.xml")));
    first.text.clear();  // text outside every element is not part of what is saved
    EXPECT_EQ(describe(second), describe(first)) << "input: " << input;
    EXPECT_EQ(readText("twice.xml"), readText("once.xml")) << "input: " << input;
  };
  // Inputs that lost data before: a blank text read as a leaf's, whose element
  // then gets children ("</>" closes nothing), came back empty.
  roundTrip("< !--note/>\n<Width type=\"int\">640</Width>\n<Height type=\"int\">480</Height>\n");
  roundTrip("<a b\"=\"1\" c=\"2\"/>");
  roundTrip("<a>\n</>\n<b>x</b></a>");
  roundTrip("<a> padded </>\n<b>x</b></a>");
  // Random documents built from the dialect's own pieces.
  const char* pieces[] = {"<", ">", "/", "!", "--", "?", "=", "\"", " ", "\t", "\n", "\r", "a",
                          "b", "x=\"1\"", "&lt;", "&amp;", "&quot;", "&", "<a>", "</a>", "<!--",
                          "-->", "'"};
  // A fixed seed makes the 400 inputs the same on every run, so a failure can be reproduced.
  std::mt19937 rng(12);
  for (int n = 0; n < 400; ++n) {
    std::string input;
    // Each input has between 0 and 39 pieces.
    const int length = int(rng() % 40);
    for (int i = 0; i < length; ++i) input += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    roundTrip(input);
  }
}

TEST_F(XmlFileTest, UnreadableOrEmptyFilesLeaveTheTreeAlone) {
  writeText("empty.xml", "");
  fs::create_directory(path("folder"));
  // An empty path, a missing file, an empty file and a folder all fail to load, and each failed
  // load must leave both a root and a list exactly as they were.
  for (const std::string& p : {std::string(), path("missing.xml"), path("empty.xml"),
                               path("folder")}) {
    XmlNode root = element("r", "t", {{"k", "v"}}, {element("c", "")});
    const std::string before = describe(root);
    EXPECT_FALSE(loadXmlFile(root, p)) << p;
    EXPECT_EQ(describe(root), before) << p;
    std::vector<XmlNode> list(1, element("c", ""));
    EXPECT_FALSE(loadXmlFile(list, p)) << p;
    EXPECT_EQ(list.size(), 1u) << p;
  }
}

TEST(XmlNodeTest, AttributesAndChildren) {
  XmlNode node("n", "");
  // setAttribute returns the attribute's index; setting an existing name again takes it out of its
  // place and appends it, so its index becomes the last.
  EXPECT_EQ(node.setAttribute("a", "1"), 0);
  EXPECT_EQ(node.setAttribute("b", std::string("2")), 1);
  EXPECT_EQ(node.setAttribute("c", "3"), 2);
  // Re-setting moves the attribute to the end.
  EXPECT_EQ(node.setAttribute("a", "4"), 2);
  EXPECT_EQ(node.attributeNames, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(node.attributeValues, (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_EQ(node.getAttribute("a", "d"), "4");
  // Lookup is case-sensitive and falls back to the given default.
  EXPECT_EQ(node.getAttribute("A", "d"), "d");
  EXPECT_EQ(node.getAttribute("", ""), "");

  XmlNode* first = node.getOrAddChild("x");
  first->text = "kept";
  EXPECT_EQ(node.getOrAddChild("y")->name, "y");
  // Looking x up again by name finds the child that already has its text, so getOrAddChild did not
  // add a second x.
  EXPECT_EQ(node.getOrAddChild("x")->text, "kept");
  EXPECT_EQ(node.children.size(), 2u);
}

// Counts levels by following the first child down until reaching a node with none.
int depthOf(const XmlNode& root) {
  int depth = 0;
  for (const XmlNode* node = &root; !node->children.empty(); node = &node->children.front()) {
    ++depth;
  }
  return depth;
}

TEST_F(XmlFileTest, DeepNestingIsCappedAndItsStructureKept) {
  const int levels = 100000;
  std::string deep;
  for (int i = 0; i < levels; ++i) deep += "<a k=\"v\">";
  deep += "inner";
  for (int i = 0; i < levels; ++i) deep += "</a>";
  writeText("deep.xml", deep + "<b/><c></c>tail");
  // Each opening tag <a k="v"> is 9 bytes, so the first 9 * levels bytes are exactly the opening
  // tags: a document that never closes.
  writeText("open.xml", deep.substr(0, 9 * levels));

  XmlNode root;
  ASSERT_TRUE(loadXmlFile(root, path("deep.xml")));
  // Levels beyond kMaxDepth are dropped, so the kept chain is exactly kMaxDepth deep however deep
  // the input.
  EXPECT_EQ(depthOf(root), XmlNode::kMaxDepth);
  // The closing tags of the dropped levels close only those: what follows the
  // deep element is read at the top level again.
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[1].name, "b");
  EXPECT_EQ(root.children[2].name, "c");
  EXPECT_EQ(root.text, "tail");
  const XmlNode* innermost = &root;
  while (!innermost->children.empty()) innermost = &innermost->children.front();
  // The text "inner" stood inside a dropped level and is lost, while the deepest kept element
  // still has its attribute.
  EXPECT_EQ(innermost->text, "");
  EXPECT_EQ(innermost->getAttribute("k", ""), "v");

  // Copying and saving a tree at the cap must also complete.
  XmlNode copy = root;
  EXPECT_EQ(depthOf(copy), XmlNode::kMaxDepth);
  EXPECT_TRUE(saveXmlFile(copy.children, path("copy.xml")));

  XmlNode open;
  ASSERT_TRUE(loadXmlFile(open, path("open.xml")));
  EXPECT_EQ(depthOf(open), XmlNode::kMaxDepth);
}

// A failed save must keep the previous file and leave no temporary behind.
void expectFailedSaveKeepsTheFile(const fs::path& dir, const std::string& target,
                                  const std::string& oldText) {
  // The folder holds only the target, so a count of 1 means no temporary file was left behind.
  EXPECT_EQ(qbtest::readText(target), oldText);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(XmlFileTest, FailedWriteKeepsThePreviousFile) {
  const std::string oldText = "<old></old>\n";
  writeText("prefs.xml", oldText);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // 1024 bytes is below both text sizes used below, so each save must exceed the limit.
  small.rlim_cur = 1024;
  // A file-size limit makes writes fail as on a full disk: a large text fails
  // in the write itself, a small one only when the buffer is flushed.
  for (const size_t textSize : {size_t(64 * 1024), size_t(2000)}) {
    SCOPED_TRACE(textSize);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; ignoring it makes the
    // write return an error instead.
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool savedOk = saveXmlFile({element("big", std::string(textSize, 'x'))},
                                     path("prefs.xml"));
    // The limit and the handler are restored before the checks read the file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(savedOk);
    expectFailedSaveKeepsTheFile(dir, path("prefs.xml"), oldText);
  }
}

// Exit code of saving in a child process that, when run by root, first drops
// to an unprivileged user so that folder permissions bind it: 0 when the save
// failed, 1 when it succeeded.
int exitCodeOfUnprivilegedSave(const std::vector<XmlNode>& list, const std::string& target) {
  const pid_t child = fork();
  if (child == 0) {
    const gid_t nobody = 65534;
    // Supplementary groups and the group are dropped before the user, because after setuid the
    // process can no longer change them; exit code 2 reports that dropping failed.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
      _exit(2);
    }
    // _exit leaves the forked copy without running the exit handlers it shares with the test
    // process.
    _exit(saveXmlFile(list, target) ? 1 : 0);
  }
  int status = 0;
  // Returns -1 when fork fails, the wait fails, or the child did not exit normally.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(XmlFileTest, SaveIntoReadOnlyFolderFails) {
  const std::string oldText = "<old></old>\n";
  writeText("prefs.xml", oldText);
  using fs::perms;
  // Read and search but no write permission on the folder, so the existing file stays readable
  // while nothing can be created in the folder.
  fs::permissions(dir, perms::owner_read | perms::owner_exec | perms::group_read |
                           perms::group_exec | perms::others_read | perms::others_exec);
  EXPECT_EQ(exitCodeOfUnprivilegedSave({element("new", "")}, path("prefs.xml")), 0);
  // Write permission is given back before the checks run.
  fs::permissions(dir, perms::owner_all);
  expectFailedSaveKeepsTheFile(dir, path("prefs.xml"), oldText);
}

TEST_F(XmlFileTest, SaveKeepsPermissionsAndWritesThroughLinks) {
  writeText("real.xml", "<old></old>\n");
  fs::permissions(path("real.xml"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.xml", path("link.xml"));
  // Saving through the link must replace the contents of the file it points to, keep the link a
  // link, and keep the target's owner-only permissions.
  ASSERT_TRUE(saveXmlFile({element("new", "")}, path("link.xml")));
  EXPECT_TRUE(fs::is_symlink(path("link.xml")));
  EXPECT_EQ(readText("real.xml"), "<new></new>\n");
  EXPECT_EQ(fs::status(path("real.xml")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
