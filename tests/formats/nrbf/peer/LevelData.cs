// Our peer for the level files: the reference serializer, driven by a plain text description.
// Levels in text: "levels K", then per level "vials N", N lines "CAP c0 c1 ..." (top first) and
// N lines "X Y" with the floats as the decimal value of their 32-bit pattern, so nothing rounds.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

[Serializable] public enum BallColor { Null = -1, Red, Orange, Yellow, Blue, Cornflower,
    DarkGreen, Green, Pink, Magenta, Purple, LightGrey, DarkGrey }
[Serializable] public class V2 { public float x; public float y; }
[Serializable] public class Data { public BallColor[][] vialContents; public V2[] vialPositions; }

// A graph that uses the records a level file never needs.
[Serializable] public class Node { public string name; public Node next; }
[Serializable] public struct Pair { public short a; public long b; }
[Serializable] public class Zoo {
    public int[] numbers = { 1, -2, 2147483647 };
    public string[] words = { "one", null, null, "one", "zwölf" };
    public object[] sparse = new object[300];
    public int[,] grid = { { 1, 2, 3 }, { 4, 5, 6 } };
    public object boxed = 42;
    public double ratio = 0.1;
    public bool flag = true;
    public char letter = 'é';
    public decimal money = 12.5m;
    public DateTime when = new DateTime(630822816000000000L, DateTimeKind.Utc);
    public Node loop;
    public Pair pair = new Pair { a = -7, b = 1L << 40 };
    public List<int> list = new List<int> { 5, 6 };
    public byte[] raw = { 0, 255 };
    public Zoo() {
        sparse[0] = "first"; sparse[299] = 3.5f;
        loop = new Node { name = "a" };
        loop.next = new Node { name = "b", next = loop };
    }
}

// Writes the level types under another library and namespace, as a game built elsewhere would
// name them, and reads such files back into the types here.
public class Renamer : System.Runtime.Serialization.SerializationBinder {
    public override void BindToName(Type t, out string assemblyName, out string typeName) {
        assemblyName = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
        typeName = t.Assembly == typeof(Data).Assembly ? "Ringpeg.Levels." + t.FullName : t.FullName;
    }
    public override Type BindToType(string assemblyName, string typeName) {
        string name = typeName.StartsWith("Ringpeg.Levels.") ? typeName.Substring("Ringpeg.Levels.".Length) : typeName;
        return typeof(Data).Assembly.GetType(name) ?? Type.GetType(typeName + ", " + assemblyName);
    }
}

public static class Peer {
    static float F(string s) { return BitConverter.ToSingle(BitConverter.GetBytes(int.Parse(s)), 0); }
    static string S(float f) { return BitConverter.ToInt32(BitConverter.GetBytes(f), 0).ToString(); }

    static List<Data> Parse(TextReader r) {
        var levels = new List<Data>();
        int k = int.Parse(r.ReadLine().Split(' ')[1]);
        for (int l = 0; l < k; l++) {
            int n = int.Parse(r.ReadLine().Split(' ')[1]);
            var d = new Data { vialContents = new BallColor[n][], vialPositions = new V2[n] };
            for (int i = 0; i < n; i++) {
                var parts = r.ReadLine().Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
                int cap = int.Parse(parts[0]);
                d.vialContents[i] = new BallColor[cap];
                for (int j = 0; j < cap; j++) d.vialContents[i][j] = (BallColor)int.Parse(parts[1 + j]);
            }
            for (int i = 0; i < n; i++) {
                var parts = r.ReadLine().Split(' ');
                d.vialPositions[i] = new V2 { x = F(parts[0]), y = F(parts[1]) };
            }
            levels.Add(d);
        }
        return levels;
    }

    static void Print(TextWriter w, Data d) {
        w.WriteLine("vials " + d.vialContents.Length);
        foreach (var vial in d.vialContents) {
            w.Write(vial.Length);
            foreach (var c in vial) w.Write(" " + (int)c);
            w.WriteLine();
        }
        foreach (var p in d.vialPositions) w.WriteLine(S(p.x) + " " + S(p.y));
    }

    public static int Main(string[] args) {
        var bf = new BinaryFormatter();
        // Trailing words, in any order: "untyped" leaves the member types out, as the serializer's
        // compact style does; "renamed" writes and reads the level types under another library and
        // namespace; "shared" makes vials with equal contents one array, as code that reuses its
        // arrays writes them, so the serializer refers back to the first.
        bool shared = false;
        for (bool more = true; more && args.Length > 1;) {
            string last = args[args.Length - 1];
            more = true;
            if (last == "untyped") bf.TypeFormat = System.Runtime.Serialization.Formatters.FormatterTypeStyle.TypesWhenNeeded;
            else if (last == "renamed") bf.Binder = new Renamer();
            else if (last == "shared") shared = true;
            else more = false;
            if (more) Array.Resize(ref args, args.Length - 1);
        }
        switch (args[0]) {
        case "write": {
            // write DESCRIPTION DIR: DIR/0.bin, DIR/1.bin, ...
            List<Data> levels;
            using (var r = File.OpenText(args[1])) levels = Parse(r);
            if (shared)
                foreach (var d in levels)
                    for (int i = 0; i < d.vialContents.Length; i++)
                        for (int j = 0; j < i; j++)
                            if (((System.Collections.IStructuralEquatable)d.vialContents[i]).Equals(d.vialContents[j], EqualityComparer<BallColor>.Default)) {
                                d.vialContents[i] = d.vialContents[j];
                                break;
                            }
            for (int i = 0; i < levels.Count; i++)
                using (var f = File.Create(Path.Combine(args[2], i + ".bin"))) bf.Serialize(f, levels[i]);
            return 0;
        }
        case "read": {
            // read FILE...: the description of every file, in order.
            var w = Console.Out;
            w.WriteLine("levels " + (args.Length - 1));
            for (int i = 1; i < args.Length; i++)
                using (var f = File.OpenRead(args[i])) Print(w, (Data)bf.Deserialize(f));
            return 0;
        }
        case "zoo": {
            using (var f = File.Create(args[1])) bf.Serialize(f, new Zoo());
            return 0;
        }
        case "time": {
            // time ROUNDS FILE...: nanoseconds per file read, averaged over every round after a warm-up.
            int rounds = int.Parse(args[1]);
            var files = new List<byte[]>();
            for (int i = 2; i < args.Length; i++) files.Add(File.ReadAllBytes(args[i]));
            long slots = 0;
            foreach (var b in files) slots += ((Data)bf.Deserialize(new MemoryStream(b))).vialContents.Length;
            var sw = Stopwatch.StartNew();
            for (int r = 0; r < rounds; r++)
                foreach (var b in files) slots += ((Data)bf.Deserialize(new MemoryStream(b))).vialContents.Length;
            sw.Stop();
            double ns = sw.Elapsed.TotalMilliseconds * 1e6 / ((double)rounds * files.Count);
            Console.WriteLine("mono_ns_per_file " + ns.ToString("F0") + " (checksum " + slots + ")");
            return 0;
        }
        case "time-disk": {
            // time-disk ROUNDS FILE...: the same, each file opened and read from disk every time.
            int rounds = int.Parse(args[1]);
            long slots = 0;
            for (int i = 2; i < args.Length; i++)
                using (var f = File.OpenRead(args[i])) slots += ((Data)bf.Deserialize(f)).vialContents.Length;
            var sw = Stopwatch.StartNew();
            for (int r = 0; r < rounds; r++)
                for (int i = 2; i < args.Length; i++)
                    using (var f = File.OpenRead(args[i])) slots += ((Data)bf.Deserialize(f)).vialContents.Length;
            sw.Stop();
            double ns = sw.Elapsed.TotalMilliseconds * 1e6 / ((double)rounds * (args.Length - 2));
            Console.WriteLine("mono_ns_per_file " + ns.ToString("F0") + " (checksum " + slots + ")");
            return 0;
        }
        }
        Console.Error.WriteLine("usage: write DESC DIR [untyped] [shared] [renamed] | read FILE... [renamed] | zoo FILE [untyped] | time ROUNDS FILE... [renamed] | time-disk ROUNDS FILE... [renamed]");
        return 2;
    }
}
